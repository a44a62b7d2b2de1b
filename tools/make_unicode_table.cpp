// Builds Unicode.dat for code page 437: byte U of the table is the DOS
// character shown for UTF-16 code unit U. Characters code page 437 has map
// to themselves; accented letters it lacks map to their plain letter
// where iconv's transliteration gives a single one; the rest to "?".
#include <iconv.h>

#include <clocale>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s Unicode.dat\n", argv[0]);
        return 2;
    }
    // Transliteration follows the locale; C.UTF-8 carries the tables that
    // strip accents.
    if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
    std::vector<unsigned char> table(65536, '?');
    table[0] = 0;
    for (unsigned unit = 1; unit < 65536; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // half a surrogate pair is no character
        iconv_t exact = iconv_open("CP437", "UTF-16LE");
        iconv_t loose = iconv_open("CP437//TRANSLIT", "UTF-16LE");
        if (exact == iconv_t(-1) || loose == iconv_t(-1)) {
            std::perror("iconv_open");
            return 1;
        }
        for (iconv_t cd : {exact, loose}) {
            char in[2] = {char(unit & 0xFF), char(unit >> 8)};
            char out[16];
            char* inPointer = in;
            char* outPointer = out;
            size_t inLeft = 2, outLeft = sizeof out;
            size_t result = iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
            size_t produced = sizeof out - outLeft;
            if (result != size_t(-1) && inLeft == 0 && produced == 1) {
                table[unit] = static_cast<unsigned char>(out[0]);
                break;
            }
        }
        iconv_close(exact);
        iconv_close(loose);
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(table.data(), 1, table.size(), file) != table.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
