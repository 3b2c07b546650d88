// Runs souradnice-server for a test: on a loopback port (a free one when
// given 0), until stopped with Ctrl+C or killed, what it writes kept, with a
// log line for every request (the tests read them).
//
//   const server = await runServer(program, ['--port', '0', site]);
//
// Resolves once it has said where it serves and how it stops.
import { spawn } from 'node:child_process';

export async function runServer(program, options) {
  // Its English lines are read, on a Czech system too.
  const child = spawn(program, ['--log-requests', ...options],
                      { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, LANGUAGE: 'en' } });
  let out = '';
  let log = '';
  child.stderr.on('data', chunk => { log += chunk; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no announcement: ' + out + log)), 10000);
    child.stdout.on('data', chunk => {
      out += chunk;
      const found = /^  (http:\/\/127\.0\.0\.1:\d+\/)/m.exec(out);
      if (found && out.includes('Ctrl+C stops the server.')) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    });
    child.on('exit', status => reject(new Error(`ended with ${status}: ${out}${log}`)));
  });
  const ended = new Promise(resolve => child.on('exit', (status, signal) => resolve({ status, signal })));
  return {
    url, out: () => out, log: () => log,
    port: Number(new URL(url).port),
    stop: () => { child.kill('SIGINT'); return ended; },
    kill: () => { child.kill('SIGKILL'); return ended; },
  };
}
