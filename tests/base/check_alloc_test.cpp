/*
 * Checks how the program ends when memory runs out: the exit hook's output comes first, then the
 * message, with outOfMemoryExit as the exit code. The failing cases run in a child because
 * checkAlloc must not return there.
 */
#include <gtest/gtest.h>

#include "base/memory.h"
#include "base/string.h"
#include "child_process.h"
#include "pc/console.h"
#include "pc/heap.h"

namespace {

const char outOfMemory[] = "\n\r\n\rNot enough memory. Program terminated.\n\r";

void markHook() { pc::consoleWrite("HOOK", 4); }

TEST(CheckAlloc, RunsTheExitHookThenEndsWithTheMessage) {
    auto child = testing_support::runInChild([] {
        exitHook = markHook;
        checkAlloc(nullptr);
        pc::consoleWrite("NOT REACHED", 11);
    });
    EXPECT_EQ(child.exitCode, outOfMemoryExit);
    EXPECT_EQ(child.out, std::string("HOOK") + outOfMemory);
}

TEST(CheckAlloc, AHeapThatIsFullEndsTheProgramFromAnyAllocation) {
    auto child = testing_support::runInChild([] {
        exitHook = markHook;
        pc::setHeapLimit(pc::heapInUse() + 64);
        String grown("x");
        // The text would reach 1 + 100 * 10 = 1001 characters, far past the 64 bytes left, so an
        // append has to fail before the loop ends.
        for (int i = 0; i < 100; ++i) grown.append("0123456789");
        pc::consoleWrite("NOT REACHED", 11);
    });
    EXPECT_EQ(child.exitCode, outOfMemoryExit);
    EXPECT_EQ(child.out, std::string("HOOK") + outOfMemory);
}

TEST(CheckAlloc, ReturnsForAnAllocatedBlock) {
    int value = 0;
    checkAlloc(&value);
    void* block = allocBytes(16);
    checkAlloc(block);
    freeBytes(block);
}

}  // namespace
