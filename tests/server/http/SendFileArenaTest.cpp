// Bitmaps and long pages are kept in in-memory files so that replies are sent
// from the files' pages. What a file holds must be, byte for byte, what was
// kept, whatever was kept after it, and a file must go once nothing uses it.
#include "server/http/SendFileArena.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace ulklibrary {
namespace {

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 4096) & 0xFF);
    return bytes;
}

// What the kernel would send: the file's bytes at the kept offset.
std::string FileBytes(const KeptBytes& kept) {
    std::string bytes(kept.bytes.size(), '\0');
    const ssize_t got = pread(kept.file, bytes.data(), bytes.size(), kept.fileOffset);
    return got == static_cast<ssize_t>(bytes.size()) ? bytes : std::string("short read");
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

constexpr std::size_t kSegment = 256 * 1024;

struct KeepCase {
    const char* name;
    std::vector<std::size_t> sizes; // kept one after another
};

void PrintTo(const KeepCase& c, std::ostream* out) {
    *out << c.name;
}

class SendFileArenaKeeps : public testing::TestWithParam<KeepCase> {};

// Every kept run of bytes reads back the same from memory and from its file,
// after all the others were kept too.
TEST_P(SendFileArenaKeeps, EveryRunAsItWasGiven) {
    SendFileArena arena(kSegment);
    std::vector<KeptBytes> kept;
    for (std::size_t i = 0; i < GetParam().sizes.size(); ++i)
        kept.push_back(arena.Keep(Pattern(GetParam().sizes[i], static_cast<unsigned>(i))));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const std::string expected = Pattern(GetParam().sizes[i], static_cast<unsigned>(i));
        SCOPED_TRACE(i);
        ASSERT_TRUE(kept[i]);
        EXPECT_EQ(kept[i].bytes, expected);
        if (expected.size() < SendFileArena::kWorthwhileBytes) {
            EXPECT_EQ(kept[i].file, -1);
            continue;
        }
        ASSERT_GE(kept[i].file, 0);
        EXPECT_EQ(FileBytes(kept[i]), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SendFileArenaKeeps,
    testing::Values(KeepCase{"ShortOnesStayInMemory", {1, SendFileArena::kWorthwhileBytes - 1}},
                    KeepCase{"SeveralShareASegment",
                             {SendFileArena::kWorthwhileBytes, 80'000, 80'000, 50'000}},
                    KeepCase{"TheNextSegmentWhenOneIsFull", {100'000, 100'000, 100'000, 100'000}},
                    KeepCase{"ExactlyASegment", {kSegment, kSegment}},
                    KeepCase{"LongerThanASegmentGetsItsOwn", {100'000, 3 * kSegment + 1, 100'000}},
                    KeepCase{"MixedWithShortOnes", {20'000, 10, 20'000, 100, 200'000}}),
    [](const testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

TEST(SendFileArena, ASegmentClosesOnceNothingHoldsItsBytes) {
    const std::size_t before = OpenDescriptors();
    {
        SendFileArena arena(kSegment);
        std::vector<KeptBytes> kept;
        for (unsigned i = 0; i < 10; ++i) // ten segments' worth, and one longer than any
            kept.push_back(arena.Keep(Pattern(kSegment, i)));
        kept.push_back(arena.Keep(Pattern(2 * kSegment, 10)));
        EXPECT_EQ(OpenDescriptors(), before + 11);
        kept.erase(kept.begin(), kept.begin() + 5);
        EXPECT_EQ(OpenDescriptors(), before + 6); // the arena itself holds only the last
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(SendFileArena, BytesOutliveTheArena) {
    KeptBytes kept;
    {
        SendFileArena arena(kSegment);
        kept = arena.Keep(Pattern(50'000, 3));
    }
    EXPECT_EQ(kept.bytes, Pattern(50'000, 3));
    EXPECT_EQ(FileBytes(kept), Pattern(50'000, 3));
}

// With no room for a file, the bytes are still kept, in the process's memory.
// (Files are refused by size here rather than by running out of
// descriptors, which the sanitizers' own checks need.)
TEST(SendFileArena, WithoutRoomForAFileKeepsBytesInMemory) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    tiny.rlim_cur = 1024;
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN); // a refusal, not an end
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    SendFileArena arena(kSegment);
    const KeptBytes kept = arena.Keep(Pattern(100'000, 1));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, savedSignal);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.file, -1);
    EXPECT_EQ(kept.bytes, Pattern(100'000, 1));
    // With room again, the next bytes go to a file.
    const KeptBytes next = arena.Keep(Pattern(100'000, 2));
    EXPECT_GE(next.file, 0);
    EXPECT_EQ(FileBytes(next), Pattern(100'000, 2));
}

} // namespace
} // namespace ulklibrary
