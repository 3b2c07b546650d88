// The class's results on the classroom server: the pupils' API (is there a
// class here, and a checked pass sent in) and the teacher's page behind a
// PIN (the live table with each wrong answer's likely mistake, the class
// code, the CSV, clearing the class). They
// plug into the server as routes; the results are kept by a ResultStore.
//
//   GET  /api/trida            {"server":"souradnice","code":...}: a class server is here;
//                              to a browser on this computer also "addresses", where the
//                              pupils reach it
//   POST /api/vysledky         one pass (JSON), marked here; 200 only once it is kept,
//                              else 503 «neuloženo»; 409 under another code than the lesson's
//   GET  /ucitel               the PIN form, or with the teacher's cookie the page
//   GET  /ucitel?vstup=TOKEN   the one-time link printed at start; sets the cookie
//   POST /ucitel/prihlaseni    the PIN (a form); sets the cookie
//   POST /ucitel/odhlaseni     ends the session                 (cookie)
//   GET  /ucitel/pin           the PIN, for the teacher's other devices (cookie)
//   GET  /ucitel/data          the lessons, one lesson's table (?hodina=ID, else the
//                              current one) and the pupils' addresses as JSON (cookie)
//   GET  /ucitel/vysledky.csv  a lesson's CSV (?hodina=ID, else the current one) (cookie)
//   GET  /ucitel/vysledky.xlsx every lesson as a workbook for Excel, a sheet each (cookie)
//   GET  /ucitel/listy?clock=CODE&passes=N  the worksheets and their answer key to print (cookie)
//   GET  /print.html           refused: the key is the teacher's, not the pupils' page's
//   POST /ucitel/kod           a new lesson under the code given (cookie)
//   POST /ucitel/hodina        a new lesson, its code the time now (cookie)
//   POST /ucitel/smazat        clears every lesson; «smazáno» once the names are gone (cookie)
//
// They answer only for a Host that is one of the server's own names, so that
// a page elsewhere whose name is made to point here (DNS rebinding) reads
// nothing: others get 421.
//
// Whatever touches the results file answers later, from the store's or the
// reads' own thread, so the server's threads go on serving the site.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "results/store.h"
#include "server/http_server.h"

namespace souradnice::teacher {

// How long a teacher's login lasts.
inline constexpr std::chrono::hours session_length{12};

struct ClassOptions {
    std::string pin;                     // what the teacher types; never logged
    unsigned requests_per_minute = 240;  // from one address, to these routes
    unsigned pin_tries_per_minute = 5;   // PINs from one address (an IPv6 /64 is one)
    unsigned pin_tries_everywhere = 20;  // PINs from all addresses together, a minute
    std::size_t report_limit = 4096;     // bytes of one pass's report
    // Passes kept in one lesson (one class code), counted from the server's
    // start: of one pupil (a name on a device) for one pass, from one
    // device, and from all.
    unsigned tries_per_pass = 5;
    unsigned passes_per_device = 300;
    unsigned passes_per_lesson = 10000;
    // Where the pupils' computers reach the page ("http://192.168.1.20:8000/"):
    // the teacher's link is made from the first, as the teacher's own
    // browser may be on this computer's loopback address.
    std::vector<std::string> pupil_addresses{};
    // The Host names the routes answer for besides localhost and the
    // loopback addresses ("192.168.1.20", "[fe80::1]", "ucebna.skola.cz"),
    // without a port.
    std::vector<std::string> names{};
    // Given each one-time login token: the first before class_routes
    // returns, a new one whenever the last is spent. /ucitel?vstup=TOKEN.
    std::function<void(const std::string& token)> login_link{};
    std::chrono::seconds session_lasts = session_length;
    // The served page's folder: its print view (print.html) is the
    // teacher's, given behind the cookie.
    std::string site{};
};


// The routes over store, which must outlive the server.
std::vector<server::Route> class_routes(results::ResultStore& store, ClassOptions options);

// Six random digits from the system's random source.
std::string new_pin();

// Whether a PIN is one the server takes: 4 to 12 digits.
bool valid_pin(std::string_view pin);

// The host of a Host header, lower case, without its port ("[::1]:8000" →
// "[::1]"); empty when it is not a host's shape.
std::string host_of(std::string_view header);

// Equality in a time that does not depend on where the texts differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace souradnice::teacher
