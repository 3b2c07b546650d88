// Every message the page's scripts write for the pupil or the teacher, in
// Czech, in one place: the page, its answer sheet and class results, the
// teacher's block and the print view take them from here. (The markup's own
// texts stay in the markup.)
'use strict';

window.souradniceTexts = {
  // A text a link brought, as at most that many characters, each invisible
  // one shown as its number.
  excerpt: (text, most = 16) => {
    const chars = Array.from(String(text));
    const shown = chars.slice(0, most)
        .map(c => (/[\p{C}\p{Z}]/u.test(c) && c !== ' ' ? `\\u{${c.codePointAt(0).toString(16).toUpperCase()}}` : c))
        .join('');
    return chars.length > most ? `${shown}…` : shown;
  },

  // The run's end.
  ended: 'Program skončil.',
  endedWithError: 'Program skončil chybou.',

  // What was refused, as a short excerpt with every invisible character shown
  // as its number: a link cannot make the page say a sentence of its own.
  notAClassCode: text => `„${window.souradniceTexts.excerpt(text)}“ není kód třídy: napište čas ve tvaru HH:MM:SS.CC, např. 08:15:30.25.`,

  // The answer sheet.
  score: (right, of) => `Správně ${right} z ${of}`,
  right: 'správně',
  wrong: 'špatně',
  // Rows with something missing, counted in Czech: 1 bod, 2-4 body, 5 and more bodů.
  checkAnyway: n => `Zkontrolovat, i když chybí ${n} ${n === 1 ? 'bod' : n >= 2 && n <= 4 ? 'body' : 'bodů'}?`,

  // The class's results.
  isItYou: name => `Jsi ${name}?`,
  // With the device's mark, which tells two pupils of one name apart on the teacher's table.
  sendingAs: (name, mark) => `Výsledky posílám učiteli jako: ${name}` + (mark ? ` (zařízení ${mark})` : ''),
  nameFirst: 'Napiš své jméno, pak výsledky pošlu učiteli.',
  waitingToSend: count => `Čeká na spojení s učitelem: ${count}×.`,
  notTaken: 'Učitelův server výsledek nepřijal.',
  otherCode: 'Učitel má jiný kód: otevři odkaz od učitele.',
  // Beside the score of a checked pass.
  sentToTeacher: 'Odesláno učiteli',
  waitingForConnection: 'Čeká na spojení…',
  waitingForName: 'Čeká na tvoje jméno…',

  // The teacher's block.
  linkFromFile: code => 'Stránka je otevřená ze souboru, takže odkaz by žákům nefungoval. ' +
      'Dejte žákům soubor souradnice.html a kód třídy; na konec adresy souboru ' +
      `v prohlížeči připíšou ?clock=${code} a stisknou Enter.`,
  linkSelected: 'Odkaz je označený: zkopírujte ho klávesami Ctrl+C.',
  linkCopied: 'Odkaz je zkopírovaný.',
  keyOnTeachersPage: teachers => 'Pracovní listy s klíčem ke kontrole tiskne učitel ze své stránky ' +
      `${teachers} (s PINem, který server vypsal při spuštění).`,
  onlyThisComputer: 'Server je spuštěný jen pro tento počítač, žáci stránku neotevřou. ' +
      'Spusťte ho s volbou --listen 0.0.0.0.',
  windowBlocked: 'Prohlížeč nedovolil otevřít nové okno: povolte pro tuto stránku ' +
      'vyskakovací okna a zkuste to znovu.',

  // The print view.
  noSheets: reason => `${reason} Pracovní listy nevznikly.`,
  notAPassCount: (text, most) => `Počet listů „${text}“ musí být číslo od 1 do ${most}.`,
  sheetsFailed: 'Pracovní listy se nepodařilo připravit.',
  moduleFailed: error => 'Modul cvičení se nepodařilo načíst: ' + error,
  sheetsTitle: code => `Souřadnice: pracovní listy, kód třídy ${code}`,
  sheetsReady: (code, passes) => `Kód třídy ${code}: ${passes} ${passes === 1 ? 'list' :
      passes < 5 ? 'listy' : 'listů'} s body a klíč ke kontrole.`,
};
