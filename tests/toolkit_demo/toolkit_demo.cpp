// toolkit_demo PIECE [ARGUMENTS]: one toolkit piece over a patterned
// screen, driven by the keys. Results are printed through DOS so that a
// test can read them beside the screen file.
//
//   window                 a framed window, a plain one over it, closed again
//   list COUNT HEIGHT      a list of COUNT items; prints each selection
//   pane COUNT             a 23-row pane with two header lines
//   keyhelp                key-help lines
//   message TEXT | ask TEXT | number VALUE | filename TEXT
//   help TOPIC CONTEXT     reads keys with TOPIC until q; prints each code
//   progress               counts in a box until Esc, polling the keyboard;
//                          prints every other key
//   crash                  waits for a key, then writes to an unmapped address
//   busy                   works while polling the keyboard, then waits for a
//                          key, twice; prints what it read
#include <cstdlib>
#include <cstring>

#include "pc/machine.h"
#include "pc/program.h"
#include "shell/help.h"
#include "ui/input_field.h"
#include "ui/key_help.h"
#include "ui/keyboard.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/text_pane.h"
#include "ui/window.h"

namespace {

void print(const String& text) {
    String line(text);
    line.append("\r\n$");
    pc::Regs regs;
    regs.ax = 0x0900;
    regs.ptr = line.text();
    pc::interrupt(0x21, regs);
}

void setUpScreen() {
    pc::Regs regs;
    regs.ax = 0x0003;  // text mode 3
    pc::interrupt(0x10, regs);
    regs = pc::Regs();
    regs.ax = 0x1003;  // bit 7 of the attribute: bright background
    regs.bx = 0;
    pc::interrupt(0x10, regs);
    regs = pc::Regs();
    regs.ax = 0x0200;  // cursor parked below the screen
    regs.dx = 0x1900;
    pc::interrupt(0x10, regs);
    // A pattern every window must give back.
    for (int cell = 0; cell < screenWidth * screenHeight; ++cell) {
        screenPage()[cell * 2] = uint8_t('a' + cell % 26);
        screenPage()[cell * 2 + 1] = uint8_t(0x07 + (cell / 80) * 16);
    }
}

String item(const char* label, int n) {
    String text(label);
    text.append(String::decimal(uint32_t(n), 2));
    return text;
}

String hexCode(uint16_t code) {
    String text = String::hex(code);
    text.dropFirst(5);
    return text;
}

int showWindow() {
    Window outer(27, 0, 52, 23, 0x1F, 1, "Drives");
    outer.putText("inside", 1, 1, 0x1E);
    readKey(0);
    {
        Window inner(2, 3, 20, 5, 0x4F, 0, "Plain");
        readKey(0);
    }
    readKey(0);
    return 0;
}

int showList(int count, int height) {
    ListBox list(27, 0, 25, uint8_t(height), 0x1F, 0xF1, "Drives", 0);
    for (int i = 0; i < count; ++i) list.add(item("Item ", i));
    list.open(0x71);
    uint8_t selection = 0;
    for (;;) {
        uint16_t key = list.step(selection);
        if (key == keyEsc) break;
        String line("selected ");
        line.append(String::decimal(selection, 0));
        line.append(" top ");
        line.append(String::decimal(list.top(), 0));
        print(line);
    }
    list.close();
    return 0;
}

int showPane(int count) {
    TextPane pane(0, 1, 80, 23, 2, 0x1F, "Viewer", 0);
    pane.addLine("Header one");
    pane.addLine("Header two");
    for (int i = 2; i < count; ++i) pane.addLine(item("Line ", i));
    pane.open();
    while (pane.step() != keyEsc) {
        String line("top ");
        line.append(String::decimal(pane.top(), 0));
        print(line);
    }
    pane.close();
    return 0;
}

// A long operation looks at the keyboard once per step, as a listing does.
void work() {
    for (int step = 0; step < 1000; ++step) {
        if (keyPressed()) {
            String line("busy ");
            line.append(hexCode(readKey(0)));
            print(line);
        }
    }
}

int showBusy() {
    for (int round = 0; round < 2; ++round) {
        work();
        String line("key ");
        line.append(hexCode(readKey(0)));
        print(line);
    }
    return 0;
}

int showProgress() {
    Window box(20, 10, 40, 5, 0x3F, 1, "Working");
    for (uint32_t step = 0;; ++step) {
        box.putText(String::decimal(step, 10), 2, 3, 0x3F);
        if (!keyPressed()) continue;
        uint16_t key = readKey(0);
        if (key == keyEsc) break;
        String line("ignored ");
        line.append(hexCode(key));
        print(line);
    }
    print("stopped");
    return 0;
}

int showKeyHelp() {
    drawKeyHelp("\xB5 ~F1~-Help \xC6", '~', 24, 0, 15, 0x1F, 0x1E);
    drawKeyHelp("~Esc~-Exit ~Enter~-Open", '~', 23, 0, 40, 0x0F, 0x1E);
    readKey(0);
    return 0;
}

}  // namespace

int dosMain(int argc, char** argv) {
    // The screen is set up before anything else: that alone does not take
    // over the terminal.
    setUpScreen();
    if (argc < 2) {
        print("usage: toolkit_demo PIECE [ARGUMENTS]");
        return 1;
    }
    const char* piece = argv[1];
    const char* first = argc > 2 ? argv[2] : "";
    const char* second = argc > 3 ? argv[3] : "";
    if (!std::strcmp(piece, "window")) return showWindow();
    if (!std::strcmp(piece, "list")) return showList(std::atoi(first), std::atoi(second));
    if (!std::strcmp(piece, "pane")) return showPane(std::atoi(first));
    if (!std::strcmp(piece, "keyhelp")) return showKeyHelp();
    if (!std::strcmp(piece, "busy")) return showBusy();
    if (!std::strcmp(piece, "progress")) return showProgress();
    if (!std::strcmp(piece, "crash")) {
        readKey(0);
        // Not null: the undefined-behaviour sanitizer would end the run
        // before the fault.
        volatile int* volatile nowhere = reinterpret_cast<volatile int*>(uintptr_t(16));
        *nowhere = 1;
        return 0;
    }
    if (!std::strcmp(piece, "message")) {
        messageBox("Error", first, 0x4F, 0);
        print("closed");
        return 0;
    }
    if (!std::strcmp(piece, "ask")) {
        print(String::decimal(askYesNo("Warning", first, 0x4F, 0), 0));
        return 0;
    }
    if (!std::strcmp(piece, "number")) {
        uint32_t value = inputNumber("Go To Sector", "Sector number:", 0x7F, 0x0F, 0xF0,
                                     uint32_t(std::strtoul(first, nullptr, 10)), 0);
        print(String::decimal(value, 0));
        return 0;
    }
    if (!std::strcmp(piece, "filename")) {
        String name = inputFileName("Destination", "File name:", 0x7F, 0x0F, 0xF0, first, 0);
        String line("[");
        line.append(name);
        line.append("]");
        print(line);
        return 0;
    }
    if (!std::strcmp(piece, "help")) {
        installHelp();
        helpContext = int16_t(std::atoi(second));
        for (;;) {
            uint16_t key = readKey(uint16_t(std::atoi(first)));
            if (key == 'q') return 0;
            print(hexCode(key));
        }
    }
    print("unknown piece");
    return 1;
}
