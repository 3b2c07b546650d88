// The pupils' API and the teacher's page as routes of a real server on a
// loopback port, over a real SQLite file.
#include <algorithm>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../results/sample.h"
#include "headless/reading_run.h"
#include "results/sqlite_store.h"
#include "server/http_client.h"
#include "server/site_fixture.h"
#include "pass/pass.h"
#include "teacher/class_routes.h"

namespace souradnice::teacher {
namespace {

using nlohmann::json;
using server::testing::request;

// The report as the page sends it: what the pupil wrote, no marks.
json report_json(const results::PassResult& r) {
    json answers = json::array();
    for (const results::Answer& a : r.answers)
        answers.push_back({{"letter", std::string(1, a.letter)}, {"x", a.x}, {"y", a.y}});
    return {{"id", r.id}, {"device", r.device}, {"name", r.name}, {"code", r.class_code},
            {"pass", r.pass}, {"seconds", r.seconds}, {"answers", answers}};
}

// The lesson's code in these tests.
constexpr const char* lesson = "08:15:30.25";

// A pupil's pass under the lesson's code with the drill's own points written
// in, then each row changed by write (the answer's letter and its point).
template <class Write>
results::PassResult answered_as(const std::string& id, const std::string& name, int pass, Write write) {
    results::PassResult r = results::sample::pass(id, name);
    r.pass = pass;
    const auto points = reading_points(*parse_class_code(lesson), pass).back();
    for (std::size_t i = 0; i < points.size(); ++i) {
        results::Answer& a = r.answers[i];
        a.right_x = points[i].x;
        a.right_y = points[i].y;
        a.x = std::to_string(points[i].x);
        a.y = std::to_string(points[i].y);
        write(a, points[i]);
    }
    return r;
}

// Rows in wrong_rows written with x one too big.
results::PassResult answered(const std::string& id, const std::string& name, int pass, std::string wrong_rows = "") {
    return answered_as(id, name, pass, [&](results::Answer& a, PassPoint p) {
        if (wrong_rows.find(a.letter) != std::string::npos) a.x = std::to_string(p.x + 1);
    });
}

// Header text goes into the request as it stands, so each header carries its own line end and
// several can be joined with +.
constexpr const char* as_json = "Content-Type: application/json\r\n";

class ClassRoutes : public ::testing::Test {
protected:
    explicit ClassRoutes(ClassOptions options = {.pin = "4821"}) {
        options.login_link = [this](const std::string& token) {
            const std::lock_guard lock(links_mutex);
            links.push_back(token);
        };
        site.write("index.html", "<p>page</p>");
        store = std::make_unique<results::SqliteStore>(data.path() / "vysledky.sqlite");
        store->set_class_code(lesson);
        server::ServerOptions server_options;
        server_options.site = site.path();
        server_options.routes = class_routes(*store, options);
        running = std::make_unique<server::testing::RunningServer>(std::move(server_options));
    }

    // `from` is the address the request comes from. Other 127.x.x.x addresses let one machine play
    // several devices, which the per-address limits need.
    std::optional<server::testing::Reply> post(const std::string& body, const char* from = "127.0.0.1") {
        return request(running->port, "POST", "/api/vysledky", as_json, body, from);
    }

    // The teacher's cookie, after the PIN.
    std::string log_in() {
        const auto reply = request(running->port, "POST", "/ucitel/prihlaseni",
                                   "Content-Type: application/x-www-form-urlencoded\r\n", "pin=4821");
        // 303 makes the browser fetch the next page with GET, so reloading that page does not send
        // the PIN again.
        EXPECT_EQ(reply->status, 303);
        const std::string cookie = reply->header("set-cookie");
        // HttpOnly keeps the cookie from page scripts, and SameSite=Strict keeps the browser from
        // sending it with requests that start on another site.
        EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
        EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
        // Only the name=value part before the first semicolon goes back to the server; the
        // attributes after it are meant for the browser.
        return "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
    }

    // The log lines that mention a path, once there are at least count of
    // them (a line is written as its request completes, just after the reply).
    std::vector<std::string> lines_of(const std::string& path, std::size_t count = 0) {
        std::vector<std::string> found;
        // Up to 500 looks, 10 ms apart, so about five seconds at most. When time runs out the
        // lines found so far are returned, so the caller must check the size. With count 0 the
        // first look is enough.
        for (int tries = 0; tries < 500; ++tries) {
            // The log is read from its start on each look, so lines from the look before would
            // otherwise be counted twice.
            found.clear();
            for (const std::string& line : running->log->taken())
                if (line.find(path) != std::string::npos) found.push_back(line);
            if (found.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return found;
    }

    // The one-time login links' tokens, as the server gave them.
    std::string link(std::size_t i) {
        const std::lock_guard lock(links_mutex);
        return i < links.size() ? links[i] : std::string();
    }

    // A request sent to another Host than the helper's.
    std::optional<server::testing::Reply> to_host(const std::string& host, const std::string& method,
                                                  const std::string& path, const std::string& headers = "",
                                                  const std::string& body = "", const char* from = "127.0.0.1") {
        server::testing::RawClient client(running->port, from);
        std::string text = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers;
        if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        client.send(text + "\r\n" + body);
        return client.read_reply();
    }

    std::mutex links_mutex;
    std::vector<std::string> links;
    // Members are destroyed in reverse order: the server goes first, then the store it uses, then
    // the folders that hold their files. Keep this order.
    server::testing::ScratchFolder site;
    server::testing::ScratchFolder data;
    std::unique_ptr<results::SqliteStore> store;
    std::unique_ptr<server::testing::RunningServer> running;
};

TEST_F(ClassRoutes, APassSentIsKeptOnceAndShownToTheTeacher) {
    const auto info = request(running->port, "GET", "/api/trida");
    ASSERT_TRUE(info);
    EXPECT_EQ(json::parse(info->body)["server"], "souradnice");
    EXPECT_TRUE(json::parse(info->body)["code"].is_string());  // a code of its own from the start
    EXPECT_EQ(json::parse(info->body)["code"], lesson);

    const results::PassResult eva = answered("report-0001", "Eva Nová", 1, "BE");
    const auto sent = post(report_json(eva).dump());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    EXPECT_EQ(json::parse(sent->body)["new"], true);
    // Kept before the answer came.
    ASSERT_EQ(store->all().size(), 1u);
    // Sent again, as a device does that missed the answer: kept once.
    EXPECT_EQ(json::parse(post(report_json(eva).dump())->body)["new"], false);
    EXPECT_EQ(store->all().size(), 1u);

    const std::string cookie = log_in();
    const auto data = request(running->port, "GET", "/ucitel/data", cookie);
    ASSERT_EQ(data->status, 200);
    const json table = json::parse(data->body);
    ASSERT_EQ(table["pupils"].size(), 1u);
    EXPECT_EQ(table["pupils"][0]["name"], "Eva Nová");
    EXPECT_EQ(table["pupils"][0]["passes"][0]["score"], 8);
    EXPECT_EQ(table["pupils"][0]["passes"][0]["wrong"], results::wrong_answers_text(eva));
    EXPECT_TRUE(table["fault"].is_null()) << data->body;  // the file is sound

    const auto csv = request(running->port, "GET", "/ucitel/vysledky.csv", cookie);
    ASSERT_EQ(csv->status, 200);
    EXPECT_TRUE(csv->body.starts_with("\xEF\xBB\xBFJméno;")) << csv->body;
    EXPECT_NE(csv->body.find("\r\nEva Nová;08:15:30.25;1;8;10;95;\"B "), std::string::npos) << csv->body;
    EXPECT_NE(csv->body.find(results::wrong_answers_text(eva)), std::string::npos) << csv->body;
    EXPECT_NE(csv->header("content-disposition").find("attachment"), std::string::npos);
}

// Whatever marks a report claims, the server marks what was written against
// the drill's own points of that pass, and names each wrong answer's likely
// mistake for the pupil and the class.
TEST_F(ClassRoutes, TheServerMarksCraftedReportsItselfAndNamesTheMistakes) {
    // Claims every row right by giving the written values as the right
    // ones, as the page did before the server marked; the rows A..C swapped
    // x and y (where they differ), D has the sign of y wrong (where it has one).
    const auto crafted = [](results::Answer& a, PassPoint p) {
        if (a.letter <= 'C' && p.x != p.y) std::swap(a.x, a.y);
        if (a.letter == 'D' && p.y != 0) a.y = std::to_string(-p.y);
    };
    const results::PassResult eva = answered_as("report-0001", "Eva", 2, crafted);
    json claims = report_json(eva);
    for (json& a : claims["answers"]) {
        a["rightX"] = std::stoi(a["x"].get<std::string>());
        a["rightY"] = std::stoi(a["y"].get<std::string>());
    }
    ASSERT_EQ(post(claims.dump())->status, 200);
    // A second pupil of the same name on another device swaps one row.
    results::PassResult other_eva = answered_as("report-0002", "Eva", 1, crafted);
    other_eva.device = "device-E9999";
    ASSERT_EQ(post(report_json(other_eva).dump())->status, 200);
    ASSERT_EQ(post(report_json(answered("report-0003", "Adam", 1)).dump())->status, 200);

    const auto kept = store->all();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].score(), eva.score());
    EXPECT_LT(kept[0].score(), 10);
    for (std::size_t i = 0; i < kept[0].answers.size(); ++i) {
        EXPECT_EQ(kept[0].answers[i].right_x, eva.answers[i].right_x) << i;
        EXPECT_EQ(kept[0].answers[i].right_y, eva.answers[i].right_y) << i;
    }
    const auto swapped = [](const results::PassResult& r) {
        int n = 0;
        for (const Diagnosis& d : results::diagnoses(r)) n += d.mistake == Mistake::swapped ? 1 : 0;
        return n;
    };
    ASSERT_GT(swapped(eva), 0);
    ASSERT_GT(swapped(other_eva), 0);

    const json table = json::parse(request(running->port, "GET", "/ucitel/data", log_in())->body);
    ASSERT_EQ(table["pupils"].size(), 3u);
    EXPECT_EQ(table["pupils"][0]["passes"][0]["score"], eva.score());
    EXPECT_EQ(table["pupils"][0]["passes"][0]["wrong"], results::wrong_answers_text(eva));
    EXPECT_NE(table["pupils"][0]["passes"][0]["wrong"].get<std::string>().find("prohozené x a y"), std::string::npos);
    EXPECT_TRUE(table["pupils"][0]["mistakes"].get<std::string>().starts_with(
        "prohozené x a y " + std::to_string(swapped(eva)) + "×"))
        << table["pupils"][0]["mistakes"];
    EXPECT_EQ(table["pupils"][2]["mistakes"], "");
    EXPECT_EQ(table["mistakes"][0], "2 žáci prohazují x a y") << table["mistakes"];
}

// A pass kept before the server marked (its right answers the page's) is
// shown with the marks it was kept with, its mistakes named against them:
// nothing is marked again on reading.
TEST_F(ClassRoutes, APassKeptBeforeTheServerMarkedKeepsItsMarks) {
    results::PassResult before = results::sample::pass("report-0001", "Eva", "BE");
    before.answers[2].x = before.answers[2].y;
    before.answers[2].y = std::to_string(before.answers[2].right_x);
    store->add(before);
    const json table = json::parse(request(running->port, "GET", "/ucitel/data", log_in())->body);
    ASSERT_EQ(table["pupils"].size(), 1u);
    EXPECT_EQ(table["pupils"][0]["passes"][0]["score"], 7);
    EXPECT_EQ(table["pupils"][0]["passes"][0]["wrong"], "B -3;3 (správně -4;3, o dílek vedle), "
                                                      "C 2;-3 (správně -3;2, prohozené x a y), "
                                                      "E 0;0 (správně -1;0, o dílek vedle)");
    EXPECT_EQ(table["pupils"][0]["mistakes"], "o dílek vedle 2×, prohozené x a y 1×");
    // As many pupils for each: in the order the mistakes are looked for.
    EXPECT_EQ(table["mistakes"], json::array({"1 žák prohazuje x a y", "1 žák bývá o dílek vedle"}));
}

// A pass under another code has other points: refused, and nothing kept.
TEST_F(ClassRoutes, AReportUnderAnotherCodeThanTheLessonsIsRefused) {
    results::PassResult eva = answered("report-0001", "Eva", 1);
    eva.class_code = "08:15:31.25";
    const auto reply = post(report_json(eva).dump());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 409);
    EXPECT_EQ(json::parse(reply->body)["error"], "other code");
    EXPECT_TRUE(store->all().empty());
    const auto lines = lines_of("/api/vysledky", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("08:15:31.25, not the lesson's"), std::string::npos) << lines[0];
    // Once the teacher gives that code, it is the lesson's.
    store->set_class_code("08:15:31.25");
    EXPECT_EQ(post(report_json(eva).dump())->status, 200);
}

// Two lessons kept apart: a new one from the teacher's page empties the
// table, the one before stays to view and export, and a late report of its
// code goes there. Two pupils of one name carry their devices' marks, and
// every attempt at a set is listed.
TEST_F(ClassRoutes, LessonsApartTwoOfOneNameAndEveryAttempt) {
    const auto eva = [](const std::string& id, const std::string& device, const std::string& wrong) {
        results::PassResult r = answered(id, "Eva", 1, wrong);
        r.device = device;
        return report_json(r).dump();
    };
    for (const auto& body : {eva("report-0001", "device-one", "BE"), eva("report-0002", "device-one", ""),
                             eva("report-0003", "device-two", "A")})
        ASSERT_EQ(post(body)->status, 200);
    const std::string cookie = log_in();
    const auto data = [&](const std::string& query = "") {
        const auto reply = request(running->port, "GET", "/ucitel/data" + query, cookie);
        EXPECT_EQ(reply->status, 200);
        return json::parse(reply->body);
    };
    const json first = data();
    ASSERT_EQ(first["pupils"].size(), 2u);
    const json& one = first["pupils"][0];
    const json& two = first["pupils"][1];
    EXPECT_EQ(one["name"], two["name"]);
    EXPECT_EQ(one["mark"].get<std::string>().size(), 3u);
    EXPECT_NE(one["mark"], two["mark"]);
    std::vector<int> scores;
    for (const json& p : one["passes"]) scores.push_back(p["score"]);
    EXPECT_EQ(scores, (std::vector<int>{8, 10}));
    EXPECT_EQ(first["lesson"]["code"], "08:15:30.25");
    const long long before = first["lesson"]["id"];

    const auto begun = request(running->port, "POST", "/ucitel/hodina", cookie + "X-Ucitel: 1\r\n", "{}");
    ASSERT_EQ(begun->status, 200);
    const std::string code = json::parse(begun->body)["code"];
    EXPECT_TRUE(parse_class_code(code)) << code;
    EXPECT_EQ(store->class_code(), code);
    // A late pass under the code before is the other lesson's: refused.
    EXPECT_EQ(post(eva("report-0004", "device-two", ""))->status, 409);
    const json now = data();
    EXPECT_EQ(now["lesson"]["code"], code);
    EXPECT_NE(now["lesson"]["id"], before);
    EXPECT_TRUE(now["pupils"].empty()) << now.dump();
    ASSERT_EQ(now["lessons"].size(), 2u);
    EXPECT_EQ(now["lessons"][0]["passes"], 3);
    EXPECT_FALSE(now["lessons"][0]["current"]);
    const json earlier = data("?hodina=" + std::to_string(before));
    EXPECT_EQ(earlier["viewing"], before);
    EXPECT_EQ(earlier["pupils"][0]["passes"].size(), 2u);

    const auto csv_of = [&](const std::string& query) {
        return request(running->port, "GET", "/ucitel/vysledky.csv" + query, cookie)->body;
    };
    EXPECT_NE(csv_of("?hodina=" + std::to_string(before)).find("\r\nEva;08:15:30.25;1;"), std::string::npos);
    EXPECT_EQ(csv_of("").find("Eva"), std::string::npos);
}

TEST_F(ClassRoutes, BadReportsAreRefusedWith400AndOneLogLineEach) {
    const results::PassResult eva = results::sample::pass("report-0001", "Eva");
    const auto with = [&](auto change) {
        json j = report_json(eva);
        change(j);
        return j.dump();
    };
    const std::pair<std::string, std::string> cases[] = {
        {"{\"id\":", "not JSON"},
        {"[1,2,3]", "not the fields"},
        {with([](json& j) { j["extra"] = 1; }), "not the fields"},
        {with([](json& j) { j["pass"] = "1"; }), "wrong type"},
        {with([](json& j) { j["pass"] = 1.5; }), "wrong type"},
        // Numbers beyond 32 bits that a cut would bring into range.
        {with([](json& j) { j["pass"] = 4294967297LL; }), "the pass is not 1 to 50"},
        {with([](json& j) { j["seconds"] = 4294967396LL; }), "the time is not"},
        {with([](json& j) { j["pass"] = 51; }), "the pass is not 1 to 50"},
        {with([](json& j) { j["pass"] = 0; }), "the pass is not 1 to 50"},
        {with([](json& j) { j["name"] = "Eva\u001b[2J"; }), "name"},
        {with([](json& j) { j["name"] = std::string(41, 'x'); }), "name"},
        {with([](json& j) { j["answers"][2]["x"] = "=1+1"; }), "whole number"},
        {with([](json& j) { j["answers"].erase(9); }), "ten answers"},
        {with([](json& j) { j["code"] = "x"; }), "class code"},
        {with([](json& j) { j["answers"][0]["extra"] = 0; }), "an answer is not"},
        {std::string(5000, ' ') + report_json(eva).dump(), "more than 4096"},
    };
    int n = 0;
    for (const auto& [body, why] : cases) {
        const auto reply = post(body);
        ASSERT_TRUE(reply) << why;
        EXPECT_EQ(reply->status, 400) << why;
        ++n;
        // The request's one line says why.
        const auto lines = lines_of("/api/vysledky", n);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(n)) << why;
        EXPECT_NE(lines.back().find(" 400 "), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(why), std::string::npos) << why << ": " << lines.back();
    }
    // A form from another site cannot post a report: only JSON is taken.
    EXPECT_EQ(request(running->port, "POST", "/api/vysledky", "Content-Type: text/plain\r\n",
                      report_json(eva).dump())->status, 400);
    EXPECT_TRUE(store->all().empty());
}

TEST_F(ClassRoutes, TheTeachersPageNeedsThePinAndNeverLogsIt) {
    // Without the PIN: the form, no results, no changes.
    store->add(results::sample::pass("report-0001", "Eva"));
    const auto page = request(running->port, "GET", "/ucitel");
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=\"pin\""), std::string::npos);
    EXPECT_EQ(page->body.find("ucitel.js"), std::string::npos);
    for (const char* path : {"/ucitel/data", "/ucitel/vysledky.csv", "/ucitel/vysledky.xlsx", "/ucitel/ucitel.js",
                             "/ucitel/listy?clock=08:15:30.25&passes=3"})
        EXPECT_EQ(request(running->port, "GET", path)->status, 403) << path;
    EXPECT_EQ(request(running->port, "GET", "/ucitel/data", "Cookie: ucitel=" + std::string(64, '0') + "\r\n")->status, 403);
    EXPECT_EQ(request(running->port, "POST", "/ucitel/smazat", "X-Ucitel: 1\r\n", "{}")->status, 403);
    const auto wrong = request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=4822");
    EXPECT_EQ(wrong->status, 403);
    EXPECT_TRUE(wrong->header("set-cookie").empty());

    const std::string cookie = log_in();
    const auto teacher = request(running->port, "GET", "/ucitel", cookie);
    EXPECT_NE(teacher->body.find("ucitel.js"), std::string::npos);
    EXPECT_NE(teacher->header("content-security-policy").find("script-src 'self'"), std::string::npos);
    // Clearing only from the page itself (its header), not from a form elsewhere.
    EXPECT_EQ(request(running->port, "POST", "/ucitel/smazat", cookie, "{}")->status, 403);
    EXPECT_EQ(store->all().size(), 1u);
    const auto cleared = request(running->port, "POST", "/ucitel/smazat", cookie + "X-Ucitel: 1\r\n", "{}");
    EXPECT_EQ(cleared->status, 200);
    EXPECT_EQ(json::parse(cleared->body)["message"], "smazáno");
    EXPECT_TRUE(store->all().empty());
    // A new code from the page; a bad one refused.
    EXPECT_EQ(request(running->port, "POST", "/ucitel/kod", cookie + "X-Ucitel: 1\r\n", "{\"code\":\"09:10:11.12\"}")->status, 200);
    EXPECT_EQ(store->class_code(), "09:10:11.12");
    EXPECT_EQ(request(running->port, "POST", "/ucitel/kod", cookie + "X-Ucitel: 1\r\n", "{\"code\":\"9:10\"}")->status, 400);

    // Each line is written as its request completes, so the two may come in
    // either order.
    const auto code_lines = lines_of("/ucitel/kod", 2);
    ASSERT_EQ(code_lines.size(), 2u);
    const auto refused = std::count_if(code_lines.begin(), code_lines.end(), [](const std::string& line) {
        return line.find(" 400 ") != std::string::npos && line.ends_with("(not a class code)");
    });
    EXPECT_EQ(refused, 1) << ::testing::PrintToString(code_lines);
    for (const std::string& line : running->log->taken()) {
        EXPECT_EQ(line.find("4821"), std::string::npos) << line;
        EXPECT_EQ(line.find("4822"), std::string::npos) << line;
    }
}

// Each path answers through its own row: an exact path before the rows for
// the rest of /ucitel/, the teacher's checks on each, one Allow per method.
TEST_F(ClassRoutes, EveryPathAnswersThroughItsOwnRow) {
    const std::string cookie = log_in();
    const std::string page = cookie + "X-Ucitel: 1\r\n";
    struct Case {
        const char* method;
        const char* path;
        std::string headers;
        int status;
        const char* type_or_allow;  // the Content-Type's start, or for 405 the Allow header
    };
    const Case cases[] = {
        {"GET", "/ucitel/data", cookie, 200, "application/json"},
        {"HEAD", "/ucitel/data", cookie, 200, "application/json"},
        {"GET", "/ucitel/ucitel.js", cookie, 200, "text/javascript"},
        {"GET", "/ucitel/vysledky.csv", cookie, 200, "text/csv"},
        {"GET", "/ucitel/vysledky.xlsx", cookie, 200, "application/vnd.openxmlformats-officedocument.spreadsheetml"},
        {"GET", "/ucitel/listy", cookie, 404, "text/plain"},  // this site has no print view
        {"GET", "/print.html", cookie, 403, "text/plain"},
        {"GET", "/ucitel", cookie, 200, "text/html"},
        {"GET", "/ucitel/nic", "", 403, "text/plain"},
        {"GET", "/ucitel/nic", cookie, 404, "text/plain"},
        {"POST", "/ucitel/nic", cookie, 403, "text/plain"},
        {"POST", "/ucitel/nic", page, 404, "text/plain"},
        {"POST", "/ucitel/data", page, 404, "text/plain"},
        {"POST", "/ucitel/kod", page, 400, "application/json"},
        {"GET", "/ucitel/kod", cookie, 404, "text/plain"},
        {"PUT", "/ucitel/kod", page, 405, "GET, HEAD, POST"},
        {"PUT", "/ucitel/data", page, 405, "GET, HEAD, POST"},
        {"PUT", "/ucitel", page, 405, "GET, HEAD"},
        {"GET", "/api/vysledky", "", 405, "POST"},
        {"POST", "/api/trida", "", 405, "GET, HEAD"},
    };
    for (const Case& c : cases) {
        const auto reply = request(running->port, c.method, c.path, c.headers, c.method == std::string("POST") ? "{}" : "");
        ASSERT_TRUE(reply) << c.method << " " << c.path;
        EXPECT_EQ(reply->status, c.status) << c.method << " " << c.path;
        if (c.status == 405)
            EXPECT_EQ(reply->header("allow"), c.type_or_allow) << c.method << " " << c.path;
        else
            EXPECT_TRUE(reply->header("content-type").starts_with(c.type_or_allow))
                << c.method << " " << c.path << ": " << reply->header("content-type");
    }
}

TEST_F(ClassRoutes, APinWrongInAnyOneDigitOrItsLengthIsRefused) {
    // Each from an address of its own, under its limit of tries.
    const char* wrong[] = {"5821", "4921", "4831", "4822", "482", "48210", "04821", ""};
    int from = 10;
    for (const char* pin : wrong) {
        const std::string address = "127.0.0." + std::to_string(from++);
        const auto reply = request(running->port, "POST", "/ucitel/prihlaseni", "", std::string("pin=") + pin,
                                   address.c_str());
        EXPECT_EQ(reply->status, 403) << pin;
        EXPECT_TRUE(reply->header("set-cookie").empty()) << pin;
    }
    EXPECT_EQ(request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=4821", "127.0.0.30")->status, 303);
}

TEST_F(ClassRoutes, TheOneTimeLinkLogsInOnceAndANewOneIsGiven) {
    const std::string first = link(0);
    ASSERT_EQ(first.size(), 32u);  // 128 bits
    EXPECT_EQ(link(1), "");
    const auto used = request(running->port, "GET", "/ucitel?vstup=" + first);
    ASSERT_EQ(used->status, 303);
    const std::string cookie = used->header("set-cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_NE(cookie.find("Max-Age=43200"), std::string::npos);  // twelve hours
    const std::string session = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
    EXPECT_EQ(request(running->port, "GET", "/ucitel/data", session)->status, 200);

    // Spent: again it logs in no one; the next link does.
    const auto again = request(running->port, "GET", "/ucitel?vstup=" + first);
    EXPECT_EQ(again->status, 403);
    EXPECT_TRUE(again->header("set-cookie").empty());
    const std::string next = link(1);
    ASSERT_EQ(next.size(), 32u);
    EXPECT_NE(next, first);
    std::string guessed = next;
    guessed.back() = guessed.back() == '0' ? '1' : '0';
    EXPECT_EQ(request(running->port, "GET", "/ucitel?vstup=" + guessed)->status, 403);
    // A link is in no log line before it is used.
    for (const std::string& line : running->log->taken()) EXPECT_EQ(line.find(next), std::string::npos) << line;
    EXPECT_EQ(request(running->port, "GET", "/ucitel?vstup=" + next)->status, 303);
}

TEST_F(ClassRoutes, TheTeacherLogsOutAndSeesThePinOnlyWhenLoggedIn) {
    EXPECT_EQ(request(running->port, "GET", "/ucitel/pin")->status, 403);
    const std::string cookie = log_in();
    const auto pin = request(running->port, "GET", "/ucitel/pin", cookie);
    ASSERT_EQ(pin->status, 200);
    EXPECT_EQ(json::parse(pin->body)["pin"], "4821");
    // Only from the page itself, as every change.
    EXPECT_EQ(request(running->port, "POST", "/ucitel/odhlaseni", cookie, "{}")->status, 403);
    const auto out = request(running->port, "POST", "/ucitel/odhlaseni", cookie + "X-Ucitel: 1\r\n", "{}");
    EXPECT_EQ(out->status, 200);
    EXPECT_NE(out->header("set-cookie").find("Max-Age=0"), std::string::npos);
    for (const char* path : {"/ucitel/data", "/ucitel/pin"})
        EXPECT_EQ(request(running->port, "GET", path, cookie)->status, 403) << path;
}

// A flood from the teacher's own computer (a page opened from a file there
// posting wrong PINs and asking for the table) locks out neither her link
// nor her session.
class AFloodFromTheTeachersComputer : public ClassRoutes {
protected:
    AFloodFromTheTeachersComputer() : ClassRoutes({.pin = "4821", .requests_per_minute = 20}) {}
};

TEST_F(AFloodFromTheTeachersComputer, LeavesHerLinkAndSessionWorking) {
    for (int i = 0; i < 10; ++i) request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=1111");
    for (int i = 0; i < 30; ++i) request(running->port, "GET", "/ucitel/data");
    EXPECT_EQ(request(running->port, "GET", "/api/trida")->status, 429);
    EXPECT_EQ(request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=4821")->status, 429);
    const auto used = request(running->port, "GET", "/ucitel?vstup=" + link(0));
    ASSERT_EQ(used->status, 303);
    const std::string cookie = used->header("set-cookie");
    const std::string session = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
    for (int i = 0; i < 40; ++i) ASSERT_EQ(request(running->port, "GET", "/ucitel/data", session)->status, 200) << i;
    EXPECT_EQ(request(running->port, "GET", "/ucitel", session)->status, 200);
}

class ShortSessions : public ClassRoutes {
protected:
    ShortSessions() : ClassRoutes({.pin = "4821", .session_lasts = std::chrono::seconds(1)}) {}
};

TEST_F(ShortSessions, ALoginEndsWhenItsTimeIsUp) {
    const std::string cookie = log_in();
    EXPECT_EQ(request(running->port, "GET", "/ucitel/data", cookie)->status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(request(running->port, "GET", "/ucitel/data", cookie)->status, 403);
    EXPECT_EQ(request(running->port, "GET", "/ucitel", cookie)->body.find("ucitel.js"), std::string::npos);
}

class ManyDevicesGuess : public ClassRoutes {
protected:
    ManyDevicesGuess() : ClassRoutes({.pin = "4821", .pin_tries_everywhere = 8}) {}
};

TEST_F(ManyDevicesGuess, AllTheirTriesTogetherAreLimited) {
    // Each device under its own limit; together over the limit of all.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=1111",
                          ("127.0.1." + std::to_string(i)).c_str())->status, 403);
    const auto refused = request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=4821", "127.0.2.1");
    EXPECT_EQ(refused->status, 429);
    EXPECT_TRUE(refused->header("set-cookie").empty());
    EXPECT_EQ(request(running->port, "GET", "/ucitel?vstup=" + link(0), "", "", "127.0.2.1")->status, 303);
}

// Only for the server's own names: a page elsewhere whose name is made to
// point here (DNS rebinding) gets nothing of the class.
class UnderItsNames : public ClassRoutes {
protected:
    UnderItsNames() : ClassRoutes({.pin = "4821", .names = {"192.168.1.20", "Ucebna.Skola.cz", "[fd00::20]"}}) {}
};

TEST_F(UnderItsNames, TheRoutesAnswerOnlyForTheServersOwnNames) {
    const std::string cookie = log_in();
    const std::string report = report_json(results::sample::pass("report-0001", "Eva")).dump();
    struct Path {
        const char* method;
        std::string path;
        std::string headers;
        std::string body;
        int status;  // for one of our names
    };
    const Path paths[] = {
        {"GET", "/api/trida", "", "", 200},
        {"POST", "/api/vysledky", as_json, report, 200},
        {"GET", "/ucitel", "", "", 200},
        {"GET", "/ucitel/data", cookie, "", 200},
        {"GET", "/ucitel/vysledky.csv", cookie, "", 200},
        {"POST", "/ucitel/prihlaseni", "", "pin=4821", 303},
        {"GET", "/ucitel?vstup=" + std::string(32, '0'), "", "", 403},
    };
    const std::pair<const char*, bool> hosts[] = {
        {"localhost", true}, {"LOCALHOST:8000", true}, {"127.0.0.1:8000", true}, {"[::1]:8000", true},
        {"192.168.1.20:8000", true}, {"ucebna.skola.cz", true}, {"[FD00::20]:8000", true},
        {"evil.example", false}, {"evil.example:8000", false}, {"localhost.evil.example", false},
        {"192.168.1.21:8000", false}, {"ucebna.skola.cz.evil.example", false}, {"127.0.0.1:8000@evil", false},
        {"", false},
    };
    int device = 0;
    for (const auto& [host, ours] : hosts) {
        // Each host's PIN from a device of its own, under its limit of tries.
        const std::string from = "127.0.3." + std::to_string(++device);
        for (const Path& p : paths) {
            const auto reply = to_host(host, p.method, p.path, p.headers, p.body, from.c_str());
            ASSERT_TRUE(reply) << host << " " << p.path;
            EXPECT_EQ(reply->status, ours ? p.status : 421) << host << " " << p.method << " " << p.path;
            if (!ours) {
                EXPECT_TRUE(reply->header("set-cookie").empty()) << host << " " << p.path;
            }
        }
    }
    // The site's own files are anyone's.
    EXPECT_EQ(to_host("evil.example", "GET", "/index.html")->status, 200);
}

TEST(HostNames, TheHostOfAHostHeader) {
    const std::pair<const char*, const char*> cases[] = {
        {"localhost", "localhost"}, {"LocalHost:8000", "localhost"}, {"[::1]:80", "[::1]"},
        {"[FD00::20]", "[fd00::20]"}, {"192.168.1.20:8000", "192.168.1.20"}, {"a-b.c", "a-b.c"},
        {"", ""}, {":8000", ""}, {"host:", ""}, {"host:80x", ""}, {"ho st", ""}, {"[::1", ""},
        {"[::1]x", ""}, {"[]:80", ""}, {"a@b", ""}, {"a:1:2", ""}, {"[g::1]", ""},
    };
    for (const auto& [header, host] : cases) EXPECT_EQ(host_of(header), host) << header;
}

TEST_F(ClassRoutes, ANameIsKeptAsItIsSeenAndOneFromAnotherDeviceShownApart) {
    json look_alike = report_json(results::sample::pass("report-0001", "Jana Nov\u00E1kov\u00E1", "A"));
    look_alike["name"] = "J\u0430na Nov\u00E1kov\u00E1";  // a Cyrillic «а»
    const auto refused = post(look_alike.dump());
    ASSERT_EQ(refused->status, 400);
    EXPECT_NE(json::parse(refused->body)["name"].get<std::string>().find("různých abeced"), std::string::npos)
        << refused->body;
    json hidden = look_alike;
    hidden["name"] = "Jana\u200B Nov\u00E1kov\u00E1";
    EXPECT_NE(json::parse(post(hidden.dump())->body)["name"].get<std::string>().find("U+200B"), std::string::npos);
    EXPECT_TRUE(store->all().empty());

    // Decomposed, it is kept composed; the same name from a second device,
    // in capitals, and another name, each on their own row.
    json decomposed = look_alike;
    decomposed["name"] = "Jana Nova\u0301kova\u0301";
    ASSERT_EQ(post(decomposed.dump())->status, 200);
    ASSERT_EQ(store->all().at(0).name, "Jana Nováková");
    json second = report_json(results::sample::pass("report-0002", "JANA NOVÁKOVÁ"));
    second["device"] = "other-device-0002";
    ASSERT_EQ(post(second.dump())->status, 200);
    ASSERT_EQ(post(report_json(results::sample::pass("report-0003", "Petr Malý")).dump())->status, 200);
    const json table = json::parse(request(running->port, "GET", "/ucitel/data", log_in())->body);
    std::map<std::string, bool> same;
    for (const json& pupil : table["pupils"]) same[pupil["name"]] = pupil["sameName"];
    EXPECT_EQ(same, (std::map<std::string, bool>{{"Jana Nováková", true}, {"JANA NOVÁKOVÁ", true}, {"Petr Malý", false}}))
        << table.dump();
}

TEST_F(ClassRoutes, APollThatFindsNothingNewIsAnsweredWithoutTheTable) {
    const std::string cookie = log_in();
    const auto first = request(running->port, "GET", "/ucitel/data", cookie);
    ASSERT_EQ(first->status, 200);
    EXPECT_EQ(json::parse(first->body)["max_passes"], pass_shape::max_passes);
    const std::string tag = first->header("etag");
    ASSERT_FALSE(tag.empty());
    const std::string known = cookie + "If-None-Match: " + tag + "\r\n";
    const auto same = request(running->port, "GET", "/ucitel/data", known);
    EXPECT_EQ(same->status, 304);
    EXPECT_EQ(same->body, "");
    // Each change the table shows gives it another tag.
    std::set<std::string> tags{tag};
    std::string latest;
    const auto changed = [&](const char* what) {
        const auto again = request(running->port, "GET", "/ucitel/data", known);
        EXPECT_EQ(again->status, 200) << what;
        latest = again->header("etag");
        EXPECT_TRUE(tags.insert(latest).second) << what;
        return json::parse(again->body);
    };
    const std::string eva = report_json(results::sample::pass("report-0001", "Eva")).dump();
    ASSERT_EQ(post(eva)->status, 200);
    EXPECT_EQ(changed("a pass")["pupils"].size(), 1u);
    // A pass sent again is no change.
    ASSERT_EQ(json::parse(post(eva)->body)["new"], false);
    EXPECT_EQ(request(running->port, "GET", "/ucitel/data", cookie + "If-None-Match: " + latest + "\r\n")->status,
              304);
    ASSERT_EQ(request(running->port, "POST", "/ucitel/kod", cookie + "X-Ucitel: 1\r\n", "{\"code\":\"09:10:11.12\"}")->status, 200);
    EXPECT_EQ(changed("a code")["code"], "09:10:11.12");
    ASSERT_EQ(request(running->port, "POST", "/ucitel/smazat", cookie + "X-Ucitel: 1\r\n", "{}")->status, 200);
    EXPECT_EQ(changed("a clearing")["pupils"].size(), 0u);
}

class FewPasses : public ClassRoutes {
protected:
    FewPasses()
        : ClassRoutes({.pin = "4821", .tries_per_pass = 2, .passes_per_device = 3, .passes_per_lesson = 4}) {}

    std::optional<server::testing::Reply> send(const char* id, const char* name, int pass) {
        json report = report_json(results::sample::pass(id, name));
        report["pass"] = pass;
        return post(report.dump());
    }
};

TEST_F(FewPasses, APupilADeviceAndALessonEachKeepTheirBound) {
    struct Case {
        const char* id;
        const char* name;  // each name its own device
        int pass;
        int status;
        const char* said;  // the start of the pupil's line, for a refusal
    };
    const Case cases[] = {
        {"report-0001", "Eva", 1, 200, ""},
        {"report-0001", "Eva", 1, 200, ""},  // sent again: kept once, counted once
        {"report-0002", "Eva", 1, 200, ""},
        {"report-0003", "Eva", 1, 400, "Tuhle sadu už jsi poslal(a) 2×"},
        {"report-0004", "Eva", 2, 200, ""},
        {"report-0005", "Eva", 3, 400, "Z tohoto zařízení už učitel má 3 sad"},
        {"report-0006", "Adam", 1, 200, ""},
        {"report-0007", "Petr", 1, 400, "Tato hodina už má nejvíc sad"},
    };
    for (const Case& c : cases) {
        const auto reply = send(c.id, c.name, c.pass);
        ASSERT_TRUE(reply) << c.id;
        EXPECT_EQ(reply->status, c.status) << c.id << ": " << reply->body;
        if (c.status == 400) {
            EXPECT_TRUE(json::parse(reply->body)["message"].get<std::string>().starts_with(c.said)) << reply->body;
        }
    }
    EXPECT_EQ(store->all().size(), 4u);
    // The next lesson starts counting again.
    ASSERT_EQ(request(running->port, "POST", "/ucitel/smazat", log_in() + "X-Ucitel: 1\r\n", "{}")->status, 200);
    EXPECT_EQ(send("report-0008", "Petr", 1)->status, 200);
}

TEST_F(ClassRoutes, WrongPinsFromOneAddressAreLimited) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=0000")->status, 403);
    // The sixth try within the minute is refused, even with the right PIN.
    EXPECT_EQ(request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=4821")->status, 429);
    // The teacher at another address is not locked out.
    EXPECT_EQ(request(running->port, "POST", "/ucitel/prihlaseni", "", "pin=4821", "127.0.0.2")->status, 303);
}

class FewRequests : public ClassRoutes {
protected:
    // These braces replace the default options as a whole, so the PIN is given again; log_in sends
    // 4821.
    FewRequests() : ClassRoutes({.pin = "4821", .requests_per_minute = 5}) {}
};

TEST_F(FewRequests, OneAddressCannotFloodTheClass) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(request(running->port, "GET", "/api/trida")->status, 200);
    const auto refused = request(running->port, "GET", "/api/trida");
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->header("retry-after"), "60");
    EXPECT_EQ(post(report_json(answered("report-0001", "Eva", 1)).dump())->status, 429);
    EXPECT_TRUE(store->all().empty());
    // Another pupil's device is served as before.
    EXPECT_EQ(post(report_json(answered("report-0002", "Adam", 1)).dump(), "127.0.0.3")->status, 200);
    // The site's files are not counted.
    EXPECT_EQ(request(running->port, "GET", "/")->status, 200);
}

// The teacher's browser may be on this computer's loopback address, where no
// pupil could follow a link: the table names the addresses the pupils reach.
class OnTheSchoolNetwork : public ClassRoutes {
protected:
    OnTheSchoolNetwork()
        : ClassRoutes({.pin = "4821",
                       .pupil_addresses = {"http://192.168.1.20:8000/", "http://[fd00::20]:8000/"},
                       .names = {"192.168.1.20", "[fd00::20]"}}) {}
};

TEST_F(OnTheSchoolNetwork, TheTeachersTableNamesTheAddressesPupilsReach) {
    const auto data = request(running->port, "GET", "/ucitel/data", log_in());
    ASSERT_EQ(data->status, 200);
    const json table = json::parse(data->body);
    EXPECT_EQ(table["addresses"], json::array({"http://192.168.1.20:8000/", "http://[fd00::20]:8000/"}))
        << data->body;
    // A browser on this computer (the teacher's, by a loopback name) is, for
    // the link it copies for the pupils.
    for (const char* host : {"127.0.0.1:8000", "localhost:8000", "[::1]:8000", "localhost"}) {
        server::testing::RawClient client(running->port, "127.0.0.1");
        client.send("GET /api/trida HTTP/1.1\r\nHost: " + std::string(host) + "\r\n\r\n");
        const auto info = client.read_reply(false);
        ASSERT_TRUE(info) << host;
        EXPECT_EQ(json::parse(info->body)["addresses"], table["addresses"]) << host << ": " << info->body;
    }
    // A pupil's browser, at such an address already, is not.
    for (const char* host : {"192.168.1.20:8000", "[fd00::20]:8000"}) {
        server::testing::RawClient client(running->port, "127.0.0.1");
        client.send("GET /api/trida HTTP/1.1\r\nHost: " + std::string(host) + "\r\n\r\n");
        const auto info = client.read_reply(false);
        ASSERT_TRUE(info) << host;
        EXPECT_FALSE(json::parse(info->body).contains("addresses")) << host << ": " << info->body;
    }
}

// The worksheets' answer key is the teacher's: the site's print view is
// refused at its own address and given behind the cookie, its scripts from
// the site; the workbook too.
struct PrintedSite {
    PrintedSite() { folder.write("print.html", "<!DOCTYPE html>\n<html><head><title>listy</title></head><body></body></html>"); }
    server::testing::ScratchFolder folder;
};
class WithAPrintView : protected PrintedSite, public ClassRoutes {
protected:
    WithAPrintView() : ClassRoutes({.pin = "4821", .site = folder.path().string()}) {}
};

TEST_F(WithAPrintView, TheKeyAndTheWorkbookAreTheTeachers) {
    store->add(results::sample::pass("report-0001", "=Eva"));
    for (const std::string& cookie : {std::string(), log_in()}) {
        const auto direct = request(running->port, "GET", "/print.html?clock=08:15:30.25&passes=3", cookie);
        EXPECT_EQ(direct->status, 403);
        EXPECT_NE(direct->body.find("/ucitel"), std::string::npos) << direct->body;
    }
    EXPECT_EQ(request(running->port, "GET", "/ucitel/listy?clock=08:15:30.25&passes=3")->status, 403);
    EXPECT_EQ(request(running->port, "GET", "/ucitel/vysledky.xlsx")->status, 403);
    const std::string cookie = log_in();
    const auto view = request(running->port, "GET", "/ucitel/listy?clock=08:15:30.25&passes=3", cookie);
    ASSERT_EQ(view->status, 200);
    EXPECT_EQ(view->body, "<!DOCTYPE html>\n<html><head><base href=\"/\"><title>listy</title></head><body></body></html>");
    EXPECT_EQ(view->header("cache-control"), "no-store");
    const auto book = request(running->port, "GET", "/ucitel/vysledky.xlsx", cookie);
    ASSERT_EQ(book->status, 200);
    EXPECT_TRUE(book->body.starts_with("PK\x03\x04")) << "a zip, as every .xlsx is";
    EXPECT_NE(book->header("content-disposition").find(".xlsx\""), std::string::npos);
}

TEST_F(ClassRoutes, OnlyThisComputerMeansNoAddressesForPupils) {
    const auto data = request(running->port, "GET", "/ucitel/data", log_in());
    ASSERT_EQ(data->status, 200);
    // With no addresses set, the field is still there as an empty array, not null or missing.
    EXPECT_EQ(json::parse(data->body)["addresses"], json::array()) << data->body;
}

TEST(Secrets, ComparedWholeAndPinsDrawnFromDigits) {
    // The shortened pairs run both ways, so a comparison that stops at the end of the shorter text
    // would fail in one of them.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"4821", "4821", true}, {"4821", "4822", false}, {"4821", "482", false},
        {"482", "4821", false}, {"", "", true}, {"", "0", false},
    };
    for (const auto& [a, b, same] : cases) EXPECT_EQ(same_secret(a, b), same) << a << " " << b;
    // The accepted lengths run from 4 to 12 digits; the refused list below steps just outside,
    // with 3 and 13.
    for (const char* pin : {"1234", "123456789012"}) EXPECT_TRUE(valid_pin(pin)) << pin;
    for (const char* pin : {"123", "1234567890123", "12a4", "", " 1234"}) EXPECT_FALSE(valid_pin(pin)) << pin;
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string pin = new_pin();
        EXPECT_TRUE(pin.size() == 6 && valid_pin(pin)) << pin;
        seen.insert(pin);
    }
    // The set drops repeats, so a fixed PIN would leave a size of 1. The bound stays below 20 to
    // allow for a chance repeat among six-digit draws.
    EXPECT_GT(seen.size(), 15u);  // drawn, not fixed
}

}  // namespace
}  // namespace souradnice::teacher
