#include "pc/terminal.h"

#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "pc/code_page_437.h"
#include "pc/console.h"
#include "pc/key_script.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;

// Polling programs (a listing, a copy) show their progress this often.
constexpr auto pollShowInterval = std::chrono::milliseconds(100);

constexpr int cellCount = screenRows * screenColumns;

const int handledSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE,
                              SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int signalCount = int(sizeof handledSignals / sizeof handledSignals[0]);

struct Terminal {
    bool active = false;
    SCREEN* screen = nullptr;
    std::FILE* output = nullptr;
    bool ownOutput = false;
    int outputFd = -1;
    termios savedModes{};
    bool haveSavedModes = false;
    std::string leaveSequence;  // what endwin would send, for the signal path
    struct sigaction previous[signalCount];
    std::string heldOutput;
    uint8_t shown[cellCount * 2];
    bool shownValid = false;
    bool tooSmall = false;
    bool shownBlinking = false;  // bit 7 meant blinking when the cells were drawn
    int colours = 0;  // 16, 8 or 0 (no colour)
    int cursorShown = -1;
    std::deque<uint16_t> buffer;
    Clock::time_point lastShown;
};

Terminal& terminal() {
    static Terminal state;
    return state;
}

// Keys that terminals send as sequences terminfo may not name.
struct KeySequence {
    const char* sequence;
    uint16_t code;
};

const KeySequence keySequences[] = {
    {"\033[5;5~", 0x8400}, {"\033[6;5~", 0x7600}, {"\033[5^", 0x8400}, {"\033[6^", 0x7600},
    {"\033[Z", 0x0F00},    {"\033[3~", 0x5300},   {"\033[1~", 0x4700}, {"\033[4~", 0x4F00},
    {"\033[7~", 0x4700},   {"\033[8~", 0x4F00},   {"\033[H", 0x4700},  {"\033[F", 0x4F00},
    {"\033OH", 0x4700},    {"\033OF", 0x4F00},    {"\033[A", 0x4800},  {"\033[B", 0x5000},
    {"\033[C", 0x4D00},    {"\033[D", 0x4B00},    {"\033OA", 0x4800},  {"\033OB", 0x5000},
    {"\033OC", 0x4D00},    {"\033OD", 0x4B00},    {"\033[5~", 0x4900}, {"\033[6~", 0x5100},
    {"\033OP", 0x3B00},    {"\033[11~", 0x3B00},
};

// Codes given to the sequences above that terminfo did not know; ncurses
// numbers its own keys far below.
constexpr int firstOwnKeyCode = 0x7000;

std::map<int, uint16_t>& sequenceKeys() {
    static std::map<int, uint16_t> keys;
    return keys;
}

// DOS colour numbers in curses' order.
const short cursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short colourOf(int dosColour, int colours) {
    return short(cursesColour[dosColour & 7] + (colours == 16 && (dosColour & 8) ? 8 : 0));
}

void setUpColours(Terminal& t) {
    t.colours = 0;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 256) t.colours = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64) t.colours = 8;
    else return;
    // Pair 0 cannot be redefined except through the default colours; it
    // stands for black on black like every other pair stands for its
    // attribute.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    int n = t.colours;
    for (int pair = 1; pair < n * n; ++pair) {
        init_pair(short(pair), colourOf(pair % n, n), colourOf(pair / n, n));
    }
}

void cellLook(const Terminal& t, uint8_t attribute, attr_t& attrs, short& pair) {
    int foreground = attribute & 15;
    int background = attribute >> 4;
    attrs = A_NORMAL;
    if (videoState().blinking) {
        if (background & 8) attrs |= A_BLINK;
        background &= 7;
    }
    pair = 0;
    switch (t.colours) {
    case 16:
        pair = short(background * 16 + foreground);
        break;
    case 8:
        if (foreground & 8) attrs |= A_BOLD;
        pair = short((background & 7) * 8 + (foreground & 7));
        break;
    default:
        if (background) attrs |= A_REVERSE;
        if (foreground & 8) attrs |= A_BOLD;
        break;
    }
}

void drawCell(const Terminal& t, int row, int column, uint8_t character, uint8_t attribute) {
    attr_t attrs;
    short pair;
    cellLook(t, attribute, attrs, pair);
    wchar_t text[2] = {wchar_t(cp437CodePoint(character)), 0};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &cell);
}

void showTooSmall(Terminal& t, int rows, int columns) {
    // Drawn afresh at every size: the message wraps differently at each.
    erase();
    t.tooSmall = true;
    t.shownValid = false;
    char message[200];
    std::snprintf(message, sizeof message,
                  "%s needs a terminal of at least 80 x 25 characters; this one has %d x %d. "
                  "Please make it larger.",
                  program_invocation_short_name, columns, rows);
    // Pair 0 is black on black; the message is light grey like 07h.
    attrset(t.colours ? COLOR_PAIR(7) : A_NORMAL);
    mvaddstr(0, 0, message);
    curs_set(0);
    t.cursorShown = 0;
    refresh();
}

std::string capability(const char* name) {
    char* value = tigetstr(name);
    return value && value != reinterpret_cast<char*>(-1) ? value : "";
}

// What stays on a PC's screen when a program ends: the rows above the
// cursor, where DOS goes on writing (a closing box stays above the
// prompt). Built while curses still knows the terminal.
std::string finalPage(const Terminal& t) {
    if (getmaxx(stdscr) < screenColumns) return "";
    const VideoState& video = videoState();
    int keptRows = video.cursorRow < screenRows ? video.cursorRow : screenRows;
    std::string setForeground = capability("setaf");
    std::string setBackground = capability("setab");
    std::string bold = capability("bold");
    std::string normal = capability("sgr0");
    bool colour = t.colours && !setForeground.empty() && !setBackground.empty();
    const uint8_t* page = textPage();
    std::string text;
    for (int row = 0; row < keptRows; ++row) {
        int shownAttribute = -1;
        for (int column = 0; column < screenColumns; ++column) {
            const uint8_t* cell = page + (row * screenColumns + column) * 2;
            if (colour && cell[1] != shownAttribute) {
                shownAttribute = cell[1];
                int foreground = cell[1] & 15;
                int background = cell[1] >> 4;
                if (video.blinking) background &= 7;
                text += normal;
                if (t.colours == 8 && (foreground & 8)) text += bold;
                text += tiparm(setForeground.c_str(), colourOf(foreground, t.colours));
                text += tiparm(setBackground.c_str(), colourOf(background, t.colours));
            }
            text += cp437Glyph(cell[0]);
        }
        text += normal + "\n";
    }
    return text;
}

void holdConsoleOutput(const char* bytes, size_t count) {
    terminal().heldOutput.append(bytes, count);
}

void writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= size_t(written);
    }
}

// Only async-signal-safe calls: the screen may be half drawn and curses'
// own state is not to be trusted here.
void restoreOnSignal(int number, siginfo_t* info, void*) {
    Terminal& t = terminal();
    int index = 0;
    while (index < signalCount && handledSignals[index] != number) ++index;
    if (t.active) {
        t.active = false;
        writeAll(t.outputFd, t.leaveSequence.data(), t.leaveSequence.size());
        if (t.haveSavedModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &t.savedModes);
        writeAll(STDOUT_FILENO, t.heldOutput.data(), t.heldOutput.size());
    }
    ::sigaction(number, &t.previous[index], nullptr);
    bool fault = (number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL) &&
                 info && info->si_code > 0;
    // A real fault comes back as soon as the instruction runs again, now to
    // the handler that was there before (the default one, or a
    // sanitizer's). A signal sent by kill or raise has to be sent again.
    if (!fault) ::raise(number);
}

void stopAtProcessExit() { stopTerminal(); }

// Curses needs a UTF-8 character type for the glyphs; nothing else of the
// user's locale is taken, so numbers keep their C form everywhere.
void useUtf8Locale() {
    const char* set = std::setlocale(LC_CTYPE, "");
    if (set && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminal sends Alt with a key as Esc and the key's character in one
// write, so Esc followed at once by a printable character is that Alt key.
// Curses has already waited ESCDELAY after the Esc for the rest of a
// sequence, so the follower is looked for without waiting: a lone Esc
// stays an Esc and arrives as promptly as before. Esc before anything else
// (a second Esc, Enter, an arrow) is a key of its own and the follower is
// put back for the next read. What tells a typed Esc and letter from Alt
// is only time: the letter has to come after curses gave the Esc up.
uint16_t escOrAltKey() {
    wtimeout(stdscr, 0);
    wint_t next = 0;
    int kind = wget_wch(stdscr, &next);
    if (kind == OK && next >= 0x20 && next < 0x7F) return altKeyCode(uint8_t(next));
    if (kind == KEY_CODE_YES) ungetch(int(next));
    else if (kind == OK) unget_wch(wchar_t(next));
    return 0x011B;
}

// One key from curses, waiting at most `timeoutMs` (-1: as long as it
// takes). Keys a PC does not have are dropped.
bool readCursesKey(Terminal& t, int timeoutMs, uint16_t& code) {
    for (;;) {
        wtimeout(stdscr, timeoutMs);
        wint_t key = 0;
        errno = 0;
        int kind = wget_wch(stdscr, &key);
        if (kind == ERR) {
            if (timeoutMs >= 0 || errno == EINTR) return false;
            stopTerminal();
            std::fprintf(stderr, "%s: the terminal is gone\n", program_invocation_short_name);
            exitProgram(2);
        }
        if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
            t.shownValid = false;
            showTextPage();
            // Keys held while the page could not be seen may act now.
            return false;
        }
        code = kind == OK && key == 27 ? escOrAltKey() : biosCodeOfCursesKey(int(key), kind == KEY_CODE_YES);
        if (code) return true;
    }
}

// The page needs the whole 80 x 25; a smaller terminal shows a message
// instead, and nothing typed then may act on a screen nobody sees.
bool pageFits() {
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    return rows >= screenRows && columns >= screenColumns;
}

// The BIOS buffer holds 15 keys; one more is lost, as on a PC.
void bufferKey(Terminal& t, uint16_t code) {
    if (t.buffer.size() < 15) t.buffer.push_back(code);
}

}  // namespace

uint16_t biosCodeOfCursesKey(int key, bool isKeyCode) {
    if (isKeyCode) {
        switch (key) {
        case KEY_UP: return 0x4800;
        case KEY_DOWN: return 0x5000;
        case KEY_LEFT: return 0x4B00;
        case KEY_RIGHT: return 0x4D00;
        case KEY_HOME: return 0x4700;
        case KEY_END: return 0x4F00;
        case KEY_PPAGE: return 0x4900;
        case KEY_NPAGE: return 0x5100;
        case KEY_IC: return 0x5200;
        case KEY_DC: return 0x5300;
        case KEY_BTAB: return 0x0F00;
        case KEY_BACKSPACE: return 0x0E08;
        case KEY_ENTER: return 0x1C0D;
        case KEY_F(1): return 0x3B00;
        default: break;
        }
        auto found = sequenceKeys().find(key);
        return found != sequenceKeys().end() ? found->second : 0;
    }
    switch (key) {
    case 0: return 0x0300;
    case 8:
    case 127: return 0x0E08;
    case 9: return 0x0F09;
    case 10: return 0x1C0A;  // Ctrl+Enter
    case 13: return 0x1C0D;
    case 27: return 0x011B;
    case 28: return 0x2B1C;
    case 29: return 0x1B1D;
    case 30: return 0x071E;
    case 31: return 0x0C1F;
    default: break;
    }
    if (key >= 1 && key <= 26) {
        uint16_t letter = keyCodeOfCharacter(uint8_t('a' + key - 1));
        return uint16_t((letter & 0xFF00) | key);
    }
    if (key < 0x80) return keyCodeOfCharacter(uint8_t(key));
    int byte = cp437Byte(char32_t(key));
    return byte >= 0x80 ? uint16_t(byte) : 0;
}

bool terminalActive() { return terminal().active; }

bool startTerminal() {
    Terminal& t = terminal();
    if (t.active) return true;
    if (!::isatty(STDIN_FILENO)) return false;
    useUtf8Locale();
    t.haveSavedModes = ::tcgetattr(STDIN_FILENO, &t.savedModes) == 0;
    t.output = stdout;
    t.ownOutput = false;
    if (!::isatty(STDOUT_FILENO)) {
        // The program's console output goes to a file; the screen goes to
        // the terminal the keys come from.
        const char* name = ::ttyname(STDIN_FILENO);
        t.output = name ? std::fopen(name, "w") : nullptr;
        if (!t.output) return false;
        t.ownOutput = true;
    }
    t.outputFd = fileno(t.output);
    for (int i = 0; i < signalCount; ++i) ::sigaction(handledSignals[i], nullptr, &t.previous[i]);
    ::setenv("ESCDELAY", "25", 0);
    t.screen = newterm(nullptr, t.output, stdin);
    if (!t.screen) {
        std::fprintf(stderr, "%s: cannot use the terminal (TERM is '%s')\n",
                     program_invocation_short_name, std::getenv("TERM") ? std::getenv("TERM") : "");
        exitProgram(2);
    }
    raw();  // Ctrl+C and Ctrl+Z are keys of the program
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    set_escdelay(25);
    setUpColours(t);
    for (size_t i = 0; i < sizeof keySequences / sizeof keySequences[0]; ++i) {
        int defined = key_defined(keySequences[i].sequence);
        if (defined == 0) {
            defined = firstOwnKeyCode + int(i);
            define_key(keySequences[i].sequence, defined);
        }
        if (defined > 0) sequenceKeys().emplace(defined, keySequences[i].code);
    }
    t.leaveSequence = capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");

    struct sigaction action{};
    action.sa_sigaction = restoreOnSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    // A signal the program was started with ignored stays ignored.
    for (int i = 0; i < signalCount; ++i) {
        if (t.previous[i].sa_handler != SIG_IGN) ::sigaction(handledSignals[i], &action, nullptr);
    }

    static bool hooksRegistered = false;
    if (!hooksRegistered) {
        hooksRegistered = true;
        atExit(stopTerminal);
        std::atexit(stopAtProcessExit);
    }
    setConsoleSink(holdConsoleOutput);
    t.active = true;
    t.shownValid = false;
    t.tooSmall = false;
    t.cursorShown = -1;
    erase();
    return true;
}

void showTextPage() {
    Terminal& t = terminal();
    if (!t.active) return;
    t.lastShown = Clock::now();
    int rows = 0, columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < screenRows || columns < screenColumns) {
        showTooSmall(t, rows, columns);
        return;
    }
    if (t.tooSmall) {
        t.tooSmall = false;
        erase();
    }
    if (videoState().blinking != t.shownBlinking) {
        t.shownBlinking = videoState().blinking;
        t.shownValid = false;
    }
    const uint8_t* page = textPage();
    for (int cell = 0; cell < cellCount; ++cell) {
        uint8_t character = page[cell * 2];
        uint8_t attribute = page[cell * 2 + 1];
        if (t.shownValid && t.shown[cell * 2] == character && t.shown[cell * 2 + 1] == attribute) {
            continue;
        }
        drawCell(t, cell / screenColumns, cell % screenColumns, character, attribute);
        t.shown[cell * 2] = character;
        t.shown[cell * 2 + 1] = attribute;
    }
    t.shownValid = true;
    const VideoState& video = videoState();
    bool cursorOnScreen = cursorVisible(video);
    if (int(cursorOnScreen) != t.cursorShown) {
        curs_set(cursorOnScreen ? 1 : 0);
        leaveok(stdscr, cursorOnScreen ? FALSE : TRUE);
        t.cursorShown = cursorOnScreen;
    }
    if (cursorOnScreen) move(video.cursorRow, video.cursorColumn);
    refresh();
}

uint16_t waitTerminalKey() {
    Terminal& t = terminal();
    showTextPage();
    // While the terminal is too small, keys wait in the buffer until it
    // has grown and the page they act on can be seen.
    while (t.buffer.empty() || !pageFits()) {
        uint16_t code = 0;
        if (readCursesKey(t, -1, code)) bufferKey(t, code);
    }
    uint16_t code = t.buffer.front();
    t.buffer.pop_front();
    return code;
}

bool peekTerminalKey(uint16_t& code) {
    Terminal& t = terminal();
    // What comes after a full buffer waits in the terminal; while the page
    // cannot be seen, the terminal is still read, so that a resize is seen.
    uint16_t key = 0;
    while ((t.buffer.size() < 15 || !pageFits()) && readCursesKey(t, 0, key)) bufferKey(t, key);
    if (Clock::now() - t.lastShown >= pollShowInterval) showTextPage();
    if (t.buffer.empty() || !pageFits()) return false;
    code = t.buffer.front();
    return true;
}

void stopTerminal() {
    Terminal& t = terminal();
    if (!t.active) return;
    t.active = false;
    std::string lastPage = finalPage(t);
    endwin();
    writeAll(t.outputFd, lastPage.data(), lastPage.size());
    delscreen(t.screen);
    t.screen = nullptr;
    if (t.ownOutput) std::fclose(t.output);
    t.output = nullptr;
    for (int i = 0; i < signalCount; ++i) ::sigaction(handledSignals[i], &t.previous[i], nullptr);
    setConsoleSink(nullptr);
    std::string held;
    held.swap(t.heldOutput);
    consoleWrite(held.data(), held.size());
}

}  // namespace pc
