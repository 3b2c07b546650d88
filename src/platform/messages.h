// The command line's messages in the user's language. Each program installs
// with its catalogues (po/*.po compiled to .mo) and finds them from its own
// place first, so a copied or unpacked install speaks the same language as
// one in the configured prefix. Where the C library has no gettext (Windows),
// the catalogues are compiled into the program and read here.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace souradnice {

// A compiled catalogue (the bytes of a .mo file) built into the program.
struct BuiltInCatalogue {
    std::string_view language;  // "cs"
    std::span<const unsigned char> mo;
};

class Messages {
public:
    // program: the program's own path (argv[0] where the system cannot say).
    // built_in: the catalogues compiled into the program, for systems without
    // gettext; elsewhere gettext reads the installed ones.
    static Messages start(const char* program, std::span<const BuiltInCatalogue> built_in);

    // The message in the user's language, or itself where no catalogue has it.
    const char* translate(const char* message) const;

private:
    bool gettext_ = false;
    std::span<const unsigned char> catalogue_;
};

// The catalogues compiled into this program (the build's
// souradnice_catalogues library): every language of po/ where the system has
// no gettext, none where gettext reads the installed ones.
std::span<const BuiltInCatalogue> built_in_catalogues();

// Where gettext reads the catalogues: the folders a program at `program`
// looks in, in order. Beside it as installed (the bin folder's sibling
// share/locale), in a build tree (locale/ at the tree's top, which is the
// parent of app/ or the folder of a tool), and last the folder the build
// was configured with.
std::vector<std::filesystem::path> catalogue_folders(const std::filesystem::path& program);

// Which of `languages` the user asked for, as gettext decides: `locale` is
// the messages' locale (LC_ALL, else LC_MESSAGES, else LANG, else the
// system's), `preferred` the LANGUAGE list ("cs:en"), which counts only when
// the locale is not "C" or "POSIX". A name matches by its language part
// ("cs_CZ.UTF-8" is "cs").
std::optional<std::size_t> choose_language(std::string_view preferred, std::string_view locale,
                                           std::span<const std::string_view> languages);

// The translation of `message` in a .mo file's bytes; nothing when the file
// lacks it or is no catalogue (every offset is checked against the bytes).
std::optional<std::string_view> look_up(std::span<const unsigned char> mo, std::string_view message);

// Each "%s" of a message filled in with the next value, in order.
std::string fill(std::string_view message, std::initializer_list<std::string_view> values);

}  // namespace souradnice
