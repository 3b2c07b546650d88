#include "teacher/class_routes.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <thread>
#include <functional>
#include <condition_variable>
#include <map>
#include <tuple>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "headless/reading_run.h"
#include "pass/pass.h"
#include "results/csv.h"
#include "results/xlsx.h"
#include "server/request_target.h"
#include "teacher/json_report.h"
#include "teacher/pupil_name.h"
#include "teacher/teacher_page.h"

namespace souradnice::teacher {
namespace {

using nlohmann::json;
using server::Request;
using server::Response;
using Clock = std::chrono::steady_clock;

constexpr const char* cookie_name = "ucitel";
constexpr std::size_t session_limit = 16;  // browsers of the teacher logged in at once
constexpr const char* link_name = "vstup";  // /ucitel?vstup=TOKEN

// Fills the whole buffer or throws. getrandom may deliver fewer bytes than asked or be interrupted
// by a signal, so the loop moves on by what came and asks for the rest.
void random_bytes(void* into, std::size_t size) {
    auto* at = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t got = ::getrandom(at, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random numbers from the system");
        }
        at += got;
        size -= static_cast<std::size_t>(got);
    }
}

// Gives two hex digits for each byte, high half first: byte 3Fh becomes "3f". The loop variable is
// unsigned so that bytes from 80h up cannot index before the digits.
std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    random_bytes(raw.data(), raw.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : raw) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Requests counted per client address in windows of a minute; one address
// that floods the routes gets 429 and leaves the class alone.
class RateLimit {
public:
    explicit RateLimit(unsigned per_minute) : per_minute_(per_minute) {}

    // Counts in fixed windows: the first request opens one, and a request more than a minute later
    // opens the next. The lock covers lookup and count together, so two calls at once cannot both
    // take the last place.
    bool allow(const std::string& client) {
        const std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        // An entry whose window has run out would start again from 0 anyway, so dropping it
        // changes no answer and keeps the map from holding every address ever seen.
        if (counts_.size() > 4096) {
            std::erase_if(counts_, [&](const auto& entry) { return now - entry.second.start > std::chrono::minutes(1); });
        }
        Window& w = counts_[client];
        if (now - w.start > std::chrono::minutes(1)) w = {now, 0};
        // Refused requests are counted too, but they do not move the start of the window. With a
        // limit of 5, the fifth call passes, the sixth is refused, and the client is let in again
        // once the minute is over.
        return ++w.count <= per_minute_;
    }

private:
    struct Window {
        Clock::time_point start;
        unsigned count = 0;
    };
    unsigned per_minute_;
    std::mutex mutex_;
    std::map<std::string, Window> counts_;
};

// What the limits count as one device: an IPv4 address, or an IPv6 /64 (a
// device may take any number of addresses of its network's /64).
std::string device_of(const std::string& client) {
    in6_addr six{};
    if (::inet_pton(AF_INET6, client.c_str(), &six) != 1) return client;
    std::string network = "/64 ";
    for (int i = 0; i < 8; ++i) network += std::to_string(six.s6_addr[i]) + ".";
    return network;
}

// The base of the JSON and page answers as well, so no-store reaches them all. The note goes into
// log_note, apart from the body the client gets.
Response text_response(int status, std::string body, std::string note = {}) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.log_note = std::move(note);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Response json_response(int status, const json& value, std::string note = {}) {
    Response r = text_response(status, value.dump() + "\n", std::move(note));
    r.content_type = "application/json";
    return r;
}

// The teacher's pages: nothing from elsewhere runs in them, they are not
// framed, and they stay out of caches.
Response page_response(int status, std::string html, std::string note = {}) {
    Response r = text_response(status, std::move(html), std::move(note));
    r.content_type = "text/html; charset=utf-8";
    // script-src 'self' bars inline script, so script for these pages has to come from a path of
    // its own, as /ucitel/ucitel.js does. Inline styles are allowed.
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; script-src 'self'; style-src 'unsafe-inline'; "
                           "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    return r;
}

std::string cookie_value(const Request& request, std::string_view name) {
    const std::string* header = request.header("Cookie");
    if (!header) return {};
    std::string_view rest = *header;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view pair = rest.substr(0, end);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // The '=' right after the name keeps a longer name such as "ucitel2" from matching, and
        // the size test comes first so that the index stays inside the pair. The first match wins.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed, and the loop
        // would never end.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The time of day now, as a class code: the class's code until the teacher
// gives another.
std::string code_of_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return format_class_code({local.tm_hour, local.tm_min, local.tm_sec, 0});
}

// A device's mark for the teacher: three characters drawn from its id (FNV-1a),
// none that reads as another (no 0/O, 1/I).
std::string device_mark(std::string_view device) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char ch : device) hash = (hash ^ ch) * 1099511628211ull;
    static constexpr char letters[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string mark;
    for (int i = 0; i < 3; ++i, hash >>= 5) mark += letters[hash & 31];
    return mark;
}

// The lesson asked for with ?hodina=ID, if one is.
std::optional<long long> asked_lesson(const Request& request) {
    const std::string* text = request.query_value("hodina");
    if (!text || text->empty() || text->size() > 18) return std::nullopt;
    long long id = 0;
    for (const char ch : *text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        id = id * 10 + (ch - '0');
    }
    return id;
}

// The teacher's reads of the results file, one at a time on a thread of
// their own: a slow or locked file holds up the teacher's table, never the
// page the pupils load.
class Reads {
public:
    Reads() : thread_([this] { run(); }) {}
    ~Reads() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // False when too many wait already.
    bool push(std::function<void()> job) {
        {
            const std::lock_guard lock(mutex_);
            if (jobs_.size() >= 32) return false;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;  // the server has answered whoever still waits
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// The points of the lesson's passes as the drill makes them for its code,
// kept once made: every pupil of the code gets the same. A run starts at the
// first pass, so the passes are made ten at a time beyond the one asked for.
class PassPoints {
public:
    std::vector<PassPoint> of(const std::string& code, int pass) {
        const std::lock_guard lock(mutex_);
        if (code != code_) {
            passes_.clear();
            code_ = code;
        }
        if (pass > static_cast<int>(passes_.size())) {
            const auto time = parse_class_code(code);
            if (!time) throw std::invalid_argument("not a class code: " + code);
            passes_ = reading_points(*time, std::min(pass_shape::max_passes, (pass + 9) / 10 * 10));
        }
        return passes_.at(static_cast<std::size_t>(pass - 1));
    }

private:
    std::mutex mutex_;
    std::string code_;
    std::vector<std::vector<PassPoint>> passes_;
};

// The lesson's passes counted, so that no pupil or device can grow the
// results without end: a place is taken before the pass goes to the store
// and given back if it is not kept as new.
class Bounds {
public:
    explicit Bounds(const ClassOptions& o) : options_(o) {}

    // The Czech line for the pupil when there is no place for this pass.
    std::optional<std::string> take(const results::PassResult& r) {
        const std::lock_guard lock(mutex_);
        if (r.class_code != code_) {
            forget_locked();
            code_ = r.class_code;
        }
        unsigned& tries = tries_[{r.device, r.name, r.pass}];
        unsigned& device = devices_[r.device];
        if (tries >= options_.tries_per_pass)
            return "Tuhle sadu už jsi poslal(a) " + std::to_string(tries) + "×: víc pokusů se neukládá. Pokračuj další sadou.";
        if (device >= options_.passes_per_device)
            return "Z tohoto zařízení už učitel má " + std::to_string(device) + " sad: další se neukládají.";
        if (lesson_ >= options_.passes_per_lesson) return "Tato hodina už má nejvíc sad, kolik server ukládá: řekni to učiteli.";
        ++tries;
        ++device;
        ++lesson_;
        return std::nullopt;
    }

    void give_back(const results::PassResult& r) {
        const std::lock_guard lock(mutex_);
        if (r.class_code != code_) return;
        const auto tries = tries_.find({r.device, r.name, r.pass});
        if (tries != tries_.end() && tries->second > 0) --tries->second;
        const auto device = devices_.find(r.device);
        if (device != devices_.end() && device->second > 0) --device->second;
        if (lesson_ > 0) --lesson_;
    }

    void forget() {
        const std::lock_guard lock(mutex_);
        forget_locked();
    }

private:
    void forget_locked() {
        tries_.clear();
        devices_.clear();
        lesson_ = 0;
    }
    const ClassOptions options_;
    std::mutex mutex_;
    std::string code_;
    std::map<std::tuple<std::string, std::string, int>, unsigned> tries_;
    std::map<std::string, unsigned> devices_;
    unsigned lesson_ = 0;
};

struct ClassState {
    ClassState(results::ResultStore& s, ClassOptions o)
        : store(s), options(std::move(o)), requests(options.requests_per_minute),
          pin_tries(options.pin_tries_per_minute) {}

    results::ResultStore& store;
    Reads reads;
    ClassOptions options;
    RateLimit requests;
    RateLimit pin_tries;
    PassPoints points;
    RateLimit pin_tries_everywhere{options.pin_tries_everywhere};
    // Shared with the store's answers, which may come after the routes are gone.
    std::shared_ptr<Bounds> bounds = std::make_shared<Bounds>(options);
    // Changes to what the teacher's table shows, counted as they are kept:
    // this server is the file's only writer.
    std::shared_ptr<std::atomic<std::uint64_t>> changes = std::make_shared<std::atomic<std::uint64_t>>(0);
    const std::string started = random_hex(4);  // tags of an earlier start never match

    // The table's ETag: what it shows now, without reading the file.
    std::string tag(std::optional<long long> lesson) {
        return "\"" + started + "-" + std::to_string(changes->load()) + (store.fault() ? "-f" : "") + "-" +
               (lesson ? std::to_string(*lesson) : "now") + "\"";
    }

    struct Session {
        std::string token;
        Clock::time_point ends;
    };
    std::mutex sessions_mutex;
    std::deque<Session> sessions;  // the teacher's cookies, newest last
    std::string link_token;        // the one-time login link's, until it is spent

    bool teacher(const Request& request) {
        const std::string token = cookie_value(request, cookie_name);
        if (token.size() != 64) return false;
        const auto now = Clock::now();
        const std::lock_guard lock(sessions_mutex);
        std::erase_if(sessions, [&](const Session& s) { return s.ends <= now; });
        bool found = false;
        for (const Session& s : sessions) found = same_secret(s.token, token) || found;
        return found;
    }

    std::string new_session() {
        std::string token = random_hex(32);
        const std::lock_guard lock(sessions_mutex);
        sessions.push_back({token, Clock::now() + options.session_lasts});
        if (sessions.size() > session_limit) sessions.pop_front();
        return token;
    }

    void end_session(const Request& request) {
        const std::string token = cookie_value(request, cookie_name);
        const std::lock_guard lock(sessions_mutex);
        std::erase_if(sessions, [&](const Session& s) { return same_secret(s.token, token); });
    }

    // A new one-time link, told to whoever prints it.
    void new_link() {
        std::string token = random_hex(16);
        {
            const std::lock_guard lock(sessions_mutex);
            link_token = token;
        }
        if (options.login_link) options.login_link(token);
    }

    // Whether the request carries the login link's token (it is not spent).
    bool has_link(const Request& request) {
        const std::string* token = request.query_value(link_name);
        if (!token || token->size() != 32) return false;
        const std::lock_guard lock(sessions_mutex);
        return same_secret(*token, link_token);
    }

    // Spends the link's token if the request has it: true then, and the
    // next link is made.
    bool spend_link(const Request& request) {
        const std::string* token = request.query_value(link_name);
        if (!token || token->size() != 32) return false;
        {
            const std::lock_guard lock(sessions_mutex);
            if (!same_secret(*token, link_token)) return false;
            link_token.clear();
        }
        new_link();
        return true;
    }

    // Whether the Host the request was sent to is one of ours.
    bool own_host(const Request& request) const {
        const std::string* header = request.header("Host");
        if (!header) return false;
        const std::string host = host_of(*header);
        if (host.empty()) return false;
        if (host == "localhost" || host == "127.0.0.1" || host == "[::1]") return true;
        return std::ranges::find(options.names, host) != options.names.end();
    }

    // The table of one lesson (the current one unless another is asked
    // for), the list of every lesson kept, and what the teacher's page
    // shows beside them.
    json table(std::optional<long long> asked) {
        // A pupil is a name on a device: two of one name stay apart (the
        // device's mark tells the teacher which is which), and a pupil who
        // corrects a name starts a row of its own. Every report is listed,
        // a set sent again too, in the order they came.
        json pupils = json::array();
        std::map<std::pair<std::string, std::string>, std::size_t> rows;
        std::vector<results::Lesson> lessons;
        std::vector<results::PassResult> kept;
        long long viewing = 0;
        try {
            lessons = store.lessons();
            for (const results::Lesson& l : lessons)
                if (asked ? l.id == *asked : l.current) viewing = l.id;
            if (viewing != 0) kept = store.results(viewing);
        } catch (const results::StoreError&) {
            if (!store.fault()) throw;  // damage is told below; anything else is a failure
        }
        // Per row, how often each mistake was made.
        std::vector<std::map<Mistake, int>> made;
        // How many devices send each name (without regard to case).
        std::map<std::string, int> devices_of;
        for (const results::PassResult& r : kept) {
            const auto key = std::make_pair(r.device, r.name);
            auto [at, added] = rows.try_emplace(key, pupils.size());
            if (added) {
                pupils.push_back({{"name", r.name}, {"mark", device_mark(r.device)}, {"passes", json::array()}});
                made.emplace_back();
                ++devices_of[name_key(r.name)];
            }
            for (const Diagnosis& d : results::diagnoses(r))
                if (d.mistake != Mistake::none) ++made[at->second][d.mistake];
            pupils[at->second]["passes"].push_back({{"pass", r.pass},
                                                    {"score", r.score()},
                                                    {"of", r.answers.size()},
                                                    {"seconds", r.seconds},
                                                    {"code", r.class_code},
                                                    {"wrong", results::wrong_answers_text(r)},
                                                    {"received", r.received}});
        }
        // Each pupil's mistakes, the most frequent first, and for the class
        // how many pupils made each.
        std::map<Mistake, int> pupils_making;
        for (std::size_t i = 0; i < made.size(); ++i) {
            std::vector<std::pair<Mistake, int>> own(made[i].begin(), made[i].end());
            std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            std::string text;
            for (const auto& [mistake, times] : own) {
                text += (text.empty() ? "" : ", ") + results::mistake_name(mistake) + " " + std::to_string(times) + "×";
                ++pupils_making[mistake];
            }
            pupils[i]["mistakes"] = text;
            // A name taken from another device too is shown apart, with its
            // device's mark: one of them may not be who the name says.
            pupils[i]["sameName"] = devices_of[name_key(pupils[i]["name"].get_ref<const std::string&>())] > 1;
        }
        std::vector<std::pair<Mistake, int>> common(pupils_making.begin(), pupils_making.end());
        std::stable_sort(common.begin(), common.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        json summary = json::array();
        for (const auto& [mistake, count] : common) summary.push_back(results::pupils_making(mistake, count));
        json list = json::array();
        json current = nullptr;
        for (const results::Lesson& l : lessons) {
            json one = {{"id", l.id}, {"code", l.code}, {"started", l.started}, {"earlierDay", l.earlier_day},
                        {"current", l.current}, {"passes", l.passes}};
            if (l.current) current = one;
            list.push_back(std::move(one));
        }
        const auto code = store.class_code();
        // A damaged file takes no more passes: the teacher is told why.
        const auto fault = store.fault();
        return {{"code", code ? json(*code) : json(nullptr)}, {"lesson", current},
                {"viewing", viewing == 0 ? json(nullptr) : json(viewing)}, {"lessons", list}, {"pupils", pupils},
                {"mistakes", summary},
                {"addresses", options.pupil_addresses}, {"fault", fault ? json(*fault) : json(nullptr)},
                {"max_passes", pass_shape::max_passes}};
    }

    // The lesson's results as CSV, named by the lesson's day and code.
    Response csv(std::optional<long long> asked) {
        std::string day = today();
        std::string code;
        long long id = 0;
        for (const results::Lesson& l : store.lessons()) {
            if (asked ? l.id != *asked : !l.current) continue;
            id = l.id;
            day = l.started.substr(0, 10);
            for (const char ch : l.code)
                if (ch >= '0' && ch <= '9') code += ch;
        }
        Response r = text_response(200, results::results_csv(id == 0 ? std::vector<results::PassResult>{}
                                                                     : store.results(id)));
        r.content_type = "text/csv; charset=utf-8";
        r.headers.emplace_back("Content-Disposition", "attachment; filename=\"vysledky-" + day +
                                                          (code.empty() ? "" : "-" + code) + ".csv\"");
        return r;
    }
};

// A browser on the server's own computer (a loopback name in its Host) is the
// teacher's: it is told where the pupils reach the page, for the link it
// copies. A pupil's browser stands at such an address already.
bool from_this_computer(const Request& request) {
    const std::string* header = request.header("Host");
    const std::string host = header ? host_of(*header) : std::string();
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

// The site's print view for the teacher, at /ucitel/listy: its scripts and
// module are the site's (a base of "/"), and nothing else frames or reads it.
Response print_view(const std::string& site) {
    if (site.empty()) return text_response(404, "Tato stránka pracovní listy nemá.\n", "no site");
    std::ifstream in(site + "/print.html", std::ios::binary);
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t head = html.find("<head>");
    if (!in.good() && !in.eof()) html.clear();
    if (html.empty() || head == std::string::npos)
        return text_response(404, "Tato stránka pracovní listy nemá.\n", "no print.html in the site");
    html.insert(head + 6, "<base href=\"/\">");
    Response r = text_response(200, std::move(html));
    r.content_type = "text/html; charset=utf-8";
    r.headers.emplace_back("Content-Security-Policy", "frame-ancestors 'none'");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    return r;
}

// Not kept, so not acknowledged: the page keeps the pass and sends it again.
Response not_kept(const std::string& why) { return json_response(503, {{"error", "neuloženo"}}, why); }

void post_report(ClassState& c, const Request& request, server::Reply reply) {
    if (request.body.size() > c.options.report_limit)
        return reply(json_response(400, {{"error", "too long"}},
                                   "report of " + std::to_string(request.body.size()) + " bytes, more than " +
                                       std::to_string(c.options.report_limit)));
    const std::string* type = request.header("Content-Type");
    if (!type || !type->starts_with("application/json"))
        return reply(json_response(400, {{"error", "not JSON"}}, "report not sent as application/json"));
    std::string for_pupil;
    auto report = read_report(request.body, &for_pupil);
    if (auto* fault = std::get_if<std::string>(&report)) {
        json answer = {{"error", *fault}};
        // The name is the pupil's to type again: the page shows why, in Czech.
        if (!for_pupil.empty()) answer["name"] = for_pupil;
        return reply(json_response(400, answer, *fault));
    }
    results::PassResult& result = std::get<results::PassResult>(report);
    // Another code's passes have other points: the pupil opened another link
    // than the teacher's, and is told so.
    const auto lesson = c.store.class_code();
    if (!lesson || *lesson != result.class_code)
        return reply(json_response(409, {{"error", "other code"}},
                                   "report under the class code " + result.class_code + ", not the lesson's"));
    // Marked here against the drill's own points, whatever the page thinks.
    const std::vector<PassPoint> points = c.points.of(result.class_code, result.pass);
    for (std::size_t i = 0; i < result.answers.size(); ++i) {
        result.answers[i].right_x = points.at(i).x;
        result.answers[i].right_y = points.at(i).y;
    }
    if (auto full = c.bounds->take(result))
        return reply(json_response(400, {{"error", "no more passes"}, {"message", *full}},
                                   "passes over the lesson's bound"));
    // Answered from the store's thread once the commit is on the disk.
    // The device's mark goes back, so that the pupil can tell the teacher.
    std::string mark = device_mark(result.device);
    c.store.add(result, [reply, mark, changes = c.changes, bounds = c.bounds, result](const results::Outcome& kept) {
        if (!kept.added) bounds->give_back(result);
        if (!kept.done) return reply(not_kept(kept.fault));
        if (kept.added) ++*changes;
        Response r = json_response(200, {{"ok", true}, {"new", kept.added}, {"mark", mark}});
        if (kept.added) r.tally = "results";
        reply(std::move(r));
    });
}

// To the teacher's page, logged in.
Response logged_in(ClassState& c) {
    Response r = page_response(303, "");
    r.headers.emplace_back("Location", "/ucitel");
    r.headers.emplace_back("Set-Cookie", std::string(cookie_name) + "=" + c.new_session() + "; Path=/ucitel; Max-Age=" +
                                             std::to_string(c.options.session_lasts.count()) +
                                             "; HttpOnly; SameSite=Strict");
    return r;
}

// A new lesson under code; the old one's results stay under its own.
void start_lesson(ClassState& c, const std::string& code, server::Reply reply) {
    c.store.set_class_code(code, [reply, code, changes = c.changes](const results::Outcome& set) {
        ++*changes;
        reply(set.done ? json_response(200, {{"ok", true}, {"code", code}}) : not_kept(set.fault));
    });
}

Response login(ClassState& c, const Request& request) {
    std::string pin;
    for (const auto& [name, value] : server::parse_query(request.body))
        if (name == "pin") pin = value;
    // A device's tries first, so that one device's flood leaves the others'
    // tries to the limit of all.
    if (!c.pin_tries.allow(device_of(request.client)))
        return page_response(429, login_page("Příliš mnoho pokusů. Zkuste to za minutu."), "PIN tries over the limit");
    if (!c.pin_tries_everywhere.allow("all"))
        return page_response(429, login_page("Příliš mnoho pokusů ze všech zařízení. Zkuste to za minutu, "
                                             "nebo se přihlaste odkazem z okna serveru."),
                             "PIN tries of all devices over the limit");
    if (!same_secret(pin, c.options.pin)) return page_response(403, login_page("Špatný PIN."), "wrong PIN");
    return logged_in(c);
}

// A change asked for by the teacher's own page: fetch sends this header, a
// form or a link from elsewhere cannot.
bool from_page(const Request& request) {
    const std::string* marker = request.header("X-Ucitel");
    return marker && *marker == "1";
}

}  // namespace

bool valid_pin(std::string_view pin) {
    if (pin.size() < 4 || pin.size() > 12) return false;
    for (char c : pin)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string new_pin() {
    std::string pin;
    while (pin.size() < 6) {
        unsigned char b = 0;
        random_bytes(&b, 1);
        // Bytes 0 to 249 give each digit 25 times; 250 to 255 would favour 0 to 5, so they are
        // drawn again. Byte 137 gives '7'.
        if (b < 250) pin += static_cast<char>('0' + b % 10);  // no digit more likely than another
    }
    return pin;
}

std::string host_of(std::string_view header) {
    std::string_view host = header;
    std::string_view port;
    if (host.starts_with('[')) {
        const std::size_t end = host.find(']');
        if (end == std::string_view::npos) return {};
        port = host.substr(end + 1);
        host = host.substr(0, end + 1);
        if (!port.empty() && !port.starts_with(':')) return {};
        for (char ch : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(ch)) && ch != ':' && ch != '.') return {};
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        for (char ch : host)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.') return {};
    }
    if (host.empty() || host == "[]" || port == ":") return {};
    if (!port.empty())
        for (char ch : port.substr(1))
            if (ch < '0' || ch > '9') return {};
    std::string lower(host);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

bool same_secret(std::string_view a, std::string_view b) {
    // Every byte of the longer one is looked at whatever the other holds.
    const std::size_t n = std::max(a.size(), b.size());
    // Unequal lengths must count as a difference by themselves: the shorter text is padded with
    // zero bytes below, and a text really ending in zero bytes would otherwise match.
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        differ |= x ^ y;
    }
    return differ == 0;
}

std::vector<server::Route> class_routes(results::ResultStore& store, ClassOptions options) {
    if (!valid_pin(options.pin)) throw std::invalid_argument("the PIN is not 4 to 12 digits");
    for (std::string& name : options.names) {
        const std::string host = host_of(name);
        if (host.empty()) throw std::invalid_argument("not a host's name: " + name);
        name = host;
    }
    auto c = std::make_shared<ClassState>(store, std::move(options));
    if (!store.class_code()) store.set_class_code(code_of_now());
    c->new_link();

    // Every route counts against its client's requests first; the teacher's
    // need the cookie, and the teacher's changes come from the page itself.
    enum class Who { anyone, teacher, teachers_page };
    // The teacher's own requests, and the login link's, are not counted: a
    // flood from her computer's address must not lock her out.
    const auto refused = [c](const Request& request, Who who) -> std::optional<Response> {
        if (!c->own_host(request))
            return text_response(421, "Tento server se tak nejmenuje.\n", "Host not one of the server's names");
        const bool teacher = c->teacher(request);
        if (!teacher && !c->has_link(request) && !c->requests.allow(device_of(request.client))) {
            Response r = text_response(429, "Příliš mnoho požadavků.\n", "requests over the limit");
            r.headers.emplace_back("Retry-After", "60");
            return r;
        }
        if ((who != Who::anyone && !teacher) || (who == Who::teachers_page && !from_page(request)))
            return text_response(403, "Jen pro učitele: /ucitel\n", "no teacher's cookie");
        return std::nullopt;
    };
    // A path ending in '/' takes every path under it.
    const auto below = [](const char* path) { return std::string_view(path).ends_with('/'); };
    // A row that answers at once.
    const auto now = [refused, below](const char* method, const char* path, Who who, std::size_t max_body,
                                      auto answer) -> server::Route {
        return {method, path, below(path), max_body, [refused, who, answer](const Request& request) {
            if (auto refusal = refused(request, who)) return std::move(*refusal);
            return answer(request);
        }};
    };
    // A row whose answer waits for the store, off the threads that serve.
    const auto later = [refused, below](const char* method, const char* path, Who who, std::size_t max_body,
                                        auto answer) -> server::Route {
        return {method, path, below(path), max_body, {},
                [refused, who, answer](const Request& request, server::Reply reply) {
                    if (auto refusal = refused(request, who)) return reply(std::move(*refusal));
                    answer(request, std::move(reply));
                }};
    };
    const auto not_found = [](const Request&) { return text_response(404, "Not found\n"); };
    // The teacher's reads of the results file run where the file's work does
    // not hold up the site; the state outlives them (its thread is joined first).
    const auto read = [c](server::Reply reply, std::function<Response(ClassState&)> answer) {
        ClassState* state = c.get();
        const bool queued = c->reads.push([state, reply, answer] {
            try {
                reply(answer(*state));
            } catch (const std::exception& error) {
                reply(text_response(500, "Server error\n", error.what()));
            }
        });
        if (!queued) reply(text_response(503, "Zkuste to za chvíli.\n", "teacher's reads over the limit"));
    };

    // One row per path, each exact path before the row for the rest of
    // /ucitel/ of its method. Up to 64 KiB of a pupil's report is read, so
    // that a report over its own limit is refused with a 400 that says so;
    // beyond that the server's 413 takes it.
    return {
        now("GET", "/api/trida", Who::anyone, 0, [c](const Request& request) {
            const auto code = c->store.class_code();
            json info = {{"server", "souradnice"}, {"code", code ? json(*code) : json(nullptr)}};
            if (from_this_computer(request)) info["addresses"] = c->options.pupil_addresses;
            return json_response(200, info);
        }),
        // The worksheets with their answer key are printed from the
        // teacher's page only.
        now("GET", "/print.html", Who::anyone, 0, [](const Request&) {
            return text_response(403, "Pracovní listy s klíčem tiskne učitel ze své stránky: /ucitel\n",
                                 "the print view is the teacher's");
        }),
        later("POST", "/api/vysledky", Who::anyone, 64 * 1024, [c](const Request& request, server::Reply reply) {
            post_report(*c, request, std::move(reply));
        }),
        now("GET", "/ucitel", Who::anyone, 0, [c](const Request& request) {
            if (request.query_value(link_name)) {
                if (c->spend_link(request)) return logged_in(*c);
                return page_response(403, login_page("Tento odkaz už byl použit nebo neplatí: nový vypsal "
                                                     "server ve svém okně, nebo zadejte PIN."),
                                     "login link not the current one");
            }
            return c->teacher(request) ? page_response(200, teacher_page()) : page_response(200, login_page(""));
        }),
        now("GET", "/ucitel/pin", Who::teacher, 0, [c](const Request&) {
            return json_response(200, {{"pin", c->options.pin}});
        }),
        later("GET", "/ucitel/data", Who::teacher, 0, [c, read](const Request& request, server::Reply reply) {
            // A poll that finds nothing changed is answered here, without the file.
            const auto asked = asked_lesson(request);
            const std::string* known = request.header("If-None-Match");
            if (known && *known == c->tag(asked)) {
                Response r = text_response(304, "");
                r.headers.emplace_back("ETag", *known);
                return reply(std::move(r));
            }
            read(reply, [asked](ClassState& state) {
                // Taken before the rows: a change while they are read makes the next poll read again.
                const std::string tag = state.tag(asked);
                Response r = json_response(200, state.table(asked));
                r.headers.emplace_back("ETag", tag);
                return r;
            });
        }),
        now("GET", "/ucitel/ucitel.js", Who::teacher, 0, [](const Request&) {
            Response r = text_response(200, teacher_script());
            r.content_type = "text/javascript; charset=utf-8";
            return r;
        }),
        later("GET", "/ucitel/vysledky.csv", Who::teacher, 0, [read](const Request& request, server::Reply reply) {
            read(reply, [asked = asked_lesson(request)](ClassState& state) { return state.csv(asked); });
        }),
        later("GET", "/ucitel/vysledky.xlsx", Who::teacher, 0, [read](const Request&, server::Reply reply) {
            read(reply, [](ClassState& state) {
                std::vector<results::LessonSheet> lessons;
                for (const results::Lesson& l : state.store.lessons())
                    lessons.push_back({l.code, l.started, state.store.results(l.id)});
                Response r = text_response(200, results::results_xlsx(lessons));
                r.content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
                r.headers.emplace_back("Content-Disposition", "attachment; filename=\"vysledky-" + today() + ".xlsx\"");
                return r;
            });
        }),
        now("GET", "/ucitel/listy", Who::teacher, 0, [c](const Request&) { return print_view(c->options.site); }),
        now("GET", "/ucitel/", Who::teacher, 0, not_found),
        later("POST", "/ucitel/prihlaseni", Who::anyone, 4096, [c](const Request& request, server::Reply reply) {
            reply(login(*c, request));
        }),
        now("POST", "/ucitel/odhlaseni", Who::teachers_page, 4096, [c](const Request& request) {
            c->end_session(request);
            Response r = json_response(200, {{"ok", true}});
            r.headers.emplace_back("Set-Cookie", std::string(cookie_name) + "=; Path=/ucitel; Max-Age=0; HttpOnly; SameSite=Strict");
            return r;
        }),
        later("POST", "/ucitel/smazat", Who::teachers_page, 4096, [c](const Request&, server::Reply reply) {
            // «smazáno» only once the names are gone from every file.
            c->bounds->forget();
            c->store.clear([reply, changes = c->changes](const results::Outcome& cleared) {
                ++*changes;  // some rows may be gone even when not all are
                reply(cleared.done ? json_response(200, {{"ok", true}, {"message", "smazáno"}})
                                   : json_response(503, {{"error", "nesmazáno"}}, cleared.fault));
            });
        }),
        later("POST", "/ucitel/kod", Who::teachers_page, 4096, [c](const Request& request, server::Reply reply) {
            const json body = json::parse(request.body, nullptr, false);
            const json* code = body.is_object() && body.contains("code") && body["code"].is_string()
                                   ? &body["code"] : nullptr;
            if (!code || !parse_class_code(code->get<std::string>()))
                return reply(json_response(400, {{"error", "not a class code"}}, "not a class code"));
            start_lesson(*c, code->get<std::string>(), std::move(reply));
        }),
        later("POST", "/ucitel/hodina", Who::teachers_page, 4096, [c](const Request&, server::Reply reply) {
            start_lesson(*c, code_of_now(), std::move(reply));
        }),
        later("POST", "/ucitel/", Who::teachers_page, 4096,
              [not_found](const Request& request, server::Reply reply) { reply(not_found(request)); }),
    };
}

}  // namespace souradnice::teacher
