// TextFileWriter: every byte lands once, in order, whatever the sizes of the pieces.
#include "reports/text_file_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "reports/call_sites.h"
#include "testing/fake_platform.h"
#include "testing/fatal_capture.h"
#include "testing/gtest/platform_calls.h"

namespace ndr {
namespace {

constexpr std::size_t kBuffer = TextFileWriter::kBufferBytes;

TEST(TextFileWriterTest, PiecesOfAnySizeArriveInOrder) {
  struct Case {
    const char* name;
    std::vector<std::size_t> piece_sizes;
  };
  // Size-1 pieces go through Append(char). kBuffer - 1 then 2 overflows the room and flushes
  // first. Two halves fill the buffer to the byte, so the next single byte flushes. 3 * kBuffer +
  // 7 after 10 buffered bytes flushes those and is written through. Seven-byte pieces fill 9362 *
  // 7 = 65534 bytes, and the next one, not fitting in the 2 left, flushes with them unused.
  const Case cases[] = {
      {"nothing", {}},
      {"one short piece", {5}},
      {"exactly one buffer", {kBuffer}},
      {"one byte past a buffer", {kBuffer - 1, 2}},
      {"filled up to the byte, then more", {kBuffer / 2, kBuffer / 2, 1, 1}},
      {"a piece larger than the buffer after a buffered one", {10, 3 * kBuffer + 7, 3}},
      {"many small pieces", std::vector<std::size_t>(3 * kBuffer / 7 + 5, 7)},
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    FileHandle file = 0;
    ASSERT_EQ(testing::Create(platform, "OUT.TXT", file), ErrorCode::kNone);
    TextFileWriter writer(platform, file, kSiteMailingListWriteReport);
    std::string want;
    char next = 'a';
    for (const std::size_t size : c.piece_sizes) {
      std::string piece;
      for (std::size_t i = 0; i < size; ++i) {
        piece += next;
        // The letters cycle from a to z, so a byte lost, doubled or moved shows in the comparison.
        next = next == 'z' ? 'a' : static_cast<char>(next + 1);
      }
      if (size == 1) {
        writer.Append(piece[0]);
      } else {
        writer.Append(piece);
      }
      want += piece;
    }
    writer.Close(kSiteMailingListCloseReport);
    EXPECT_EQ(platform.FileBytes("OUT.TXT"), want) << c.name;
    // Close flushes and closes, so no file is left open.
    EXPECT_EQ(platform.OpenFileCount(), 0U) << c.name;
  }
}

TEST(TextFileWriterTest, ReservedRoomIsWrittenAsFarAsCommitted) {
  struct Case {
    const char* name;
    std::size_t filled_before;  // bytes appended before the reservation
    std::size_t reserved;
    std::size_t committed;
  };
  // Using kBuffer - 100 leaves exactly the 100 reserved; kBuffer - 99 leaves 99, so Reserve
  // flushes first. The 'x' bytes past the committed count must not reach the file: the 'c' that
  // follows lands right after the committed ones.
  const Case cases[] = {
      {"room left", 10, 100, 7},
      {"room exactly left", kBuffer - 100, 100, 100},
      {"one byte too few: flushed first", kBuffer - 99, 100, 50},
      {"nothing used", 3, 100, 0},
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    FileHandle file = 0;
    ASSERT_EQ(testing::Create(platform, "OUT.TXT", file), ErrorCode::kNone);
    TextFileWriter writer(platform, file, kSiteMailingListWriteReport);
    writer.Append(std::string(c.filled_before, 'a'));
    char* room = writer.Reserve(c.reserved);
    for (std::size_t i = 0; i < c.reserved; ++i) room[i] = i < c.committed ? 'b' : 'x';
    writer.Commit(c.committed);
    writer.Append('c');
    writer.Close(kSiteMailingListCloseReport);
    EXPECT_EQ(platform.FileBytes("OUT.TXT"),
              std::string(c.filled_before, 'a') + std::string(c.committed, 'b') + "c")
        << c.name;
  }
}

TEST(TextFileWriterTest, AFailedWriteIsFatalAtTheWriteSite) {
  testing::ScopedFatalThrows fatal_throws;
  testing::FakePlatform platform;
  FileHandle file = 0;
  ASSERT_EQ(testing::Create(platform, "OUT.TXT", file), ErrorCode::kNone);
  platform.FailOn(testing::FileOp::kWrite, 2, ErrorCode::kDiskFull);
  TextFileWriter writer(platform, file, kSiteMailingListWriteReport);
  // This fills the buffer exactly with no write. The next Append flushes the x's as write 1 and
  // buffers the y's, so Close's flush is write 2 and fails. The failure names the write site even
  // though Close raised it, and the x's stay in the file.
  writer.Append(std::string(kBuffer, 'x'));
  try {
    writer.Append(std::string(kBuffer, 'y'));
    writer.Close(kSiteMailingListCloseReport);
    FAIL() << "no fatal error";
  } catch (const testing::FatalError& error) {
    EXPECT_EQ(error.code, ErrorCode::kDiskFull);
    EXPECT_EQ(error.site.offset, kSiteMailingListWriteReport.offset);
  }
  EXPECT_EQ(platform.FileBytes("OUT.TXT"), std::string(kBuffer, 'x'));
}

// An end of the program that the writer never sees (a fatal failure elsewhere while it lives, or
// the stack unwound past it) still writes out what was appended, once.
TEST(TextFileWriterTest, EveryEndWritesOutWhatWasAppended) {
  struct Case {
    const char* name;
    std::vector<std::size_t> piece_sizes;
    int failing_write;  // 0: none fails
    std::size_t want;
  };
  // kBuffer - 1 then 6 flushes the first piece and leaves 6 buffered for the end: kBuffer + 5
  // bytes. When that flush fails, the buffer was already emptied and the 6 bytes were never
  // copied, so the end writes nothing.
  const Case cases[] = {
      {"a few bytes", {5}, 0, 5},
      {"more than a buffer", {kBuffer - 1, 6}, 0, kBuffer + 5},
      {"the buffer's write failed: not tried again", {kBuffer - 1, 6}, 1, 0},
  };
  for (const bool unwound : {false, true}) {
    for (const Case& c : cases) {
      testing::ScopedFatalThrows fatal_throws;
      testing::FakePlatform platform;
      FileHandle file = 0;
      ASSERT_EQ(testing::Create(platform, "OUT.TXT", file), ErrorCode::kNone);
      if (c.failing_write > 0) {
        platform.FailOn(testing::FileOp::kWrite, c.failing_write, ErrorCode::kDiskFull);
      }
      std::optional<TextFileWriter> writer;
      writer.emplace(platform, file, kSiteMailingListWriteReport);
      try {
        for (const std::size_t size : c.piece_sizes) writer->Append(std::string(size, 'x'));
      } catch (const testing::FatalError&) {
      }
      // Unwound, the destructor writes out before the fatal end; otherwise the fatal end writes
      // out what the live writer holds.
      if (unwound) writer.reset();
      try {
        WriteFatalReportAndExit(platform, Status{ErrorCode::kDeviceIoError, {}, {}, {}},
                                kSiteMailingListWriteReport);
      } catch (const testing::ExitCalled& exit) {
        EXPECT_EQ(exit.exit_code, 255) << c.name;
      }
      // Destroying the writer after the end must add nothing, because the write-out left the
      // buffer empty.
      writer.reset();
      EXPECT_EQ(platform.FileBytes("OUT.TXT"), std::string(c.want, 'x'))
          << c.name << (unwound ? ", unwound" : "");
      EXPECT_EQ(platform.OpenFileCount(), 0U) << c.name;
    }
  }
}

}  // namespace
}  // namespace ndr
