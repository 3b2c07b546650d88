#include <gtest/gtest.h>

#include <string>

#include "drill_run.h"

namespace souradnice {
namespace {

using testing::DrillRun;

// The Czech texts as the code page 852 bytes the screen must show, written
// out by hand (Á B5, Č AC, Ě B7, Í D6, Ř FC, Š E6, Ú E9, Ů DE, Ý ED, Ž A6,
// á A0, č 9F, é 82, ě D8, í A1, ř FD, ú A3, ů 85, ý EC, ž A7).
TEST(DrillTexts, CzechLettersAreTheirCodePageBytes) {
    const struct {
        const char* keys;
        int row, column;
        std::string bytes;
    } cases[] = {
        {"", 2, 17, "* PRAVO\xE9HL\xB5 SOUSTAVA SOU\xFC" "ADNIC V ROVIN\xB7 *"},
        {"", 5, 1,
         "Tento program procvi\x9Fuje zobrazov\xA0n\xA1 bod\x85 v pravo\xA3hl\x82 soustav\xD8 "
         "sou\xFD" "adnic."},
        {"", 6, 1, "Je mo\xA7no pracovat ve dvou r\x85zn\xEC" "ch variant\xA0" "ch."},
        {"", 8, 1, "ZADEJ \xAC\xD6SLO VARIANTY: "},
        {"", 10, 6,
         "1. DO SOUSTAVY SOU\xFC" "ADNIC JSOU ZOBRAZOV\xB5NY BODY, JEJICH\xA6 SOU\xFC" "ADNICE"},
        {"", 11, 12, "\xA6\xB5K POSTUPN\xB7 ZAD\xB5V\xB5."},
        {"", 13, 6,
         "2. NA OBRAZOVKU JE ZOBRAZENO 10 BOD\xDE A \xA6\xB5K UR\xACUJE JEJICH SOU\xFC" "ADNICE."},
        {"", 14, 12,
         "PO UR\xAC" "EN\xD6 SOU\xFC" "ADNIC M\xB5 \xA6\xB5K MO\xA6NOST KONTROLY SPR\xB5VNOSTI."},
        {"", 16, 6, "3.  KONEC PROGRAMU ! "},
        {"1", 3, 4, "Program vykresl\xA1 polohu bod\x85 [x,y] "},
        {"1", 22, 1, "ZADEJ x-ovou sou\xFD" "adnici ? "},
        {"1{Enter}", 22, 40, "ZADEJ y-ovou sou\xFD" "adnici ? "},
        {"1{Enter}{Enter}", 23, 1, "ZAD\xB5VAT  SOU\xFC" "ADNICE DAL\xE6\xD6HO BODU? A/N "},
        {"1{Enter}{Enter}n", 23, 1, "N\xB5VRAT DO MENU? A/N "},
        {"2", 23, 1,
         "ZAPI\xE6 SI SOU\xFC" "ADNICE VYZNA\xAC" "EN\xED" "CH BOD\xDE A PRO KONTROLU SOU\xFC"
         "ADNIC ZM\xB5\xAC" "KNI COKOLIV !"},
        {"2x", 1, 1, "V\xEDSLEDKY"},
        {"2x", 23, 1, "UR\xAC" "OVAT SOU\xFC" "ADNICE ZNOVU ? A/N "},
    };
    for (const auto& c : cases) {
        const DrillRun run(c.keys);
        EXPECT_EQ(run.text(c.row, c.column, c.bytes.size()), c.bytes)
            << "keys \"" << c.keys << "\" row " << c.row;
    }
}

}  // namespace
}  // namespace souradnice
