// Keys for tests that drive the toolkit in-process: a script in the
// notation of --keys, served from a hook on interrupt 16h. Running out of
// keys fails the test and answers Esc, so every loop ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/key_script.h"
#include "pc/machine.h"
#include "pc/video.h"

class KeyFeeder {
public:
    explicit KeyFeeder(const std::string& script) {
        std::vector<pc::ScriptedKey> keys;
        std::string error;
        EXPECT_TRUE(pc::parseKeyScript(script, keys, error)) << error;
        keys_.assign(keys.begin(), keys.end());
        previous_ = pc::hookInterrupt(0x16, [this](pc::Regs& regs) { serve(regs); });
    }
    ~KeyFeeder() { pc::hookInterrupt(0x16, std::move(previous_)); }
    KeyFeeder(const KeyFeeder&) = delete;
    KeyFeeder& operator=(const KeyFeeder&) = delete;

    size_t keysLeft() const { return keys_.size(); }
    // The text page as it was each time the program waited for a key.
    const std::vector<std::vector<uint8_t>>& pagesAtWait() const { return pages_; }
    // Where the BIOS cursor showed then: "row,column", or "hidden".
    const std::vector<std::string>& cursorsAtWait() const { return cursors_; }

private:
    void serve(pc::Regs& regs) {
        if (regs.ah() == 0x00) {
            const uint8_t* page = pc::textPage();
            pages_.emplace_back(page, page + pc::textPageBytes);
            const pc::VideoState& video = pc::videoState();
            cursors_.push_back(pc::cursorVisible(video) ? std::to_string(video.cursorRow) + "," +
                                                              std::to_string(video.cursorColumn)
                                                        : "hidden");
            if (keys_.empty()) {
                ADD_FAILURE() << "the program waited for a key after the script";
                regs.ax = 0x011B;
                return;
            }
            regs.ax = keys_.front().code;
            keys_.pop_front();
        } else if (regs.ah() == 0x01) {
            regs.zero = keys_.empty() || !keys_.front().busy;
            if (!regs.zero) regs.ax = keys_.front().code;
        }
    }

    std::deque<pc::ScriptedKey> keys_;
    std::vector<std::vector<uint8_t>> pages_;
    std::vector<std::string> cursors_;
    pc::InterruptHandler previous_;
};
