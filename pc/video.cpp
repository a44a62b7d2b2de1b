#include "pc/video.h"

#include "pc/machine.h"
#include "pc/services.h"

namespace pc {

namespace {

VideoState state;

void clearPage() {
    uint8_t* page = textPage();
    for (uint32_t i = 0; i < textPageBytes; i += 2) {
        page[i] = ' ';
        page[i + 1] = 0x07;
    }
}

}  // namespace

uint8_t* textPage() { return farPointer(0xB800, 0); }

const VideoState& videoState() { return state; }

bool cursorVisible(const VideoState& video) {
    uint8_t start = uint8_t(video.cursorShape >> 8);
    uint8_t end = uint8_t(video.cursorShape);
    if (start & 0x20) return false;
    if ((start & 0x1F) > (end & 0x1F)) return false;
    return video.cursorRow < screenRows && video.cursorColumn < screenColumns;
}

void videoService(Regs& regs) {
    switch (regs.ah()) {
    case 0x00:  // set mode; every text mode here is 80x25 colour
        state.mode = regs.al() & 0x7F;
        state.modeSet = true;
        if (!(regs.al() & 0x80)) clearPage();
        state.cursorRow = 0;
        state.cursorColumn = 0;
        state.cursorShape = 0x0607;
        break;
    case 0x01:  // set cursor shape: start line in CH, end line in CL
        state.cursorShape = regs.cx;
        break;
    case 0x02:  // set cursor position of page BH
        if (regs.bh() == 0) {
            state.cursorRow = regs.dh();
            state.cursorColumn = regs.dl();
        }
        break;
    case 0x03:  // get cursor position and shape
        regs.setDh(state.cursorRow);
        regs.setDl(state.cursorColumn);
        regs.cx = state.cursorShape;
        break;
    case 0x0F:  // get mode
        regs.setAl(state.mode);
        regs.setAh(screenColumns);
        regs.setBh(0);
        break;
    case 0x10:
        if (regs.al() == 0x03) state.blinking = regs.bl() != 0;
        break;
    default:
        break;
    }
}

}  // namespace pc
