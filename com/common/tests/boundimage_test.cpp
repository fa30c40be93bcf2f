// The bound-image record: every layout split and read in the record's
// order from blobs held in buffers of their exact size (so a read outside
// shows under the sanitizers), and the trailing-record writer.
#include "boundimage.h"
#include "tests/bound_cases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bound_cases::Le32;
using bound_cases::Record;

struct Seen {
    std::vector<std::string> parts; // "image"/"ann" with the bytes given
    std::vector<std::pair<uint64_t, uint32_t>> ranges;
};

int Read(const std::vector<BYTE> &blob, Seen *seen, int imageAnswer = 1) {
    const BYTE *base = blob.data();
    auto record = [&](const char *what, int answer) {
        return [=](const BYTE *p, uint32_t length) {
            seen->parts.push_back(what);
            seen->ranges.emplace_back(static_cast<uint64_t>(p - base), length);
            // touch every byte given, so a range outside the blob is caught
            unsigned sum = 0;
            for (uint32_t i = 0; i < length; ++i) sum += p[i];
            return sum == ~0u ? 0 : answer;
        };
    };
    return yxcom::ReadBoundBlob(blob.empty() ? nullptr : blob.data(), blob.size(), record("image", imageAnswer),
                                record("ann", 1));
}

std::vector<BYTE> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

TEST(BoundRecord, EveryLayoutIsSplitAndReadInOrder) {
    const std::string image = "P5 4 2 255\n" + std::string(8, '\x40') + std::string(20, '\x11');
    for (const bound_cases::Case &c : bound_cases::Layouts(image)) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> blob = Bytes(c.blob);
        Seen seen;
        const int status = Read(blob, &seen);
        if (c.expect == 1) {
            ASSERT_EQ(status, 1);
            ASSERT_EQ(seen.parts, std::vector<std::string>{"image"});
            EXPECT_EQ(seen.ranges[0], std::make_pair(uint64_t(c.imageOffset), c.imageLength));
        } else if (c.expect == 0) {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(seen.parts.empty());
        } else {
            EXPECT_EQ(status, -7);
            EXPECT_TRUE(seen.parts.empty()); // nothing is read of a record that does not fit
        }
    }
    // under 24 bytes a blob is never searched: the whole of it is the image,
    // even when it starts with the tag
    for (const std::string &small : {bound_cases::TinyPbm(), std::string("DoDODOVA") + Le32(0) + Le32(0)}) {
        Seen seen;
        EXPECT_EQ(Read(Bytes(small), &seen), 1);
        ASSERT_EQ(seen.parts, std::vector<std::string>{"image"});
        EXPECT_EQ(seen.ranges[0].second, small.size());
    }
    Seen none;
    EXPECT_EQ(Read({}, &none), -13);
}

TEST(BoundRecord, AnnotationsFollowOnlyAnImageThatLoadedOrWasNone) {
    const std::string image(100, 'i'), ann(40, 'a');
    const std::vector<BYTE> both = Bytes(image + ann + Record(0, 100, 100, 40));
    Seen seen;
    EXPECT_EQ(Read(both, &seen), 1);
    EXPECT_EQ(seen.parts, (std::vector<std::string>{"image", "ann"}));
    EXPECT_EQ(seen.ranges[1], std::make_pair(uint64_t(100), uint32_t(40)));
    // a failing image ends the read with its status
    Seen failed;
    EXPECT_EQ(Read(both, &failed, -9), -9);
    EXPECT_EQ(failed.parts, std::vector<std::string>{"image"});
    // no image: the annotations alone
    Seen annOnly;
    EXPECT_EQ(Read(Bytes(ann + Record(0, 0, 0, 40)), &annOnly), 1);
    EXPECT_EQ(annOnly.parts, std::vector<std::string>{"ann"});
    // a front record's annotations are read from where it says
    Seen front;
    EXPECT_EQ(Read(Bytes(Record(24, 100, 124, 40) + image + ann), &front), 1);
    EXPECT_EQ(front.ranges, (std::vector<std::pair<uint64_t, uint32_t>>{{24, 100}, {124, 40}}));
}

HGLOBAL Block(const std::string &s) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, s.size());
    std::memcpy(GlobalLock(h), s.data(), s.size());
    GlobalUnlock(h);
    return h;
}
std::string Text(HGLOBAL h, uint32_t n) {
    std::string s(static_cast<const char *>(GlobalLock(h)), n);
    GlobalUnlock(h);
    return s;
}

TEST(BoundRecord, TheWriterPutsTheRecordLast) {
    struct {
        uint32_t image, ann;
        bool annBlock;
        uint32_t total;
    } cases[] = {{1000, 0, false, 1024}, {1000, 300, true, 1324}, {1000, 0, true, 1024}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        const std::string image(c.image, 'i'), ann(c.ann, 'a');
        HGLOBAL out = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(yxcom::WriteBoundBlob(Block(image), c.image, c.annBlock ? Block(ann) : nullptr, c.ann, &out, &size), 1);
        ASSERT_EQ(size, c.total);
        const std::string blob = Text(out, size);
        GlobalFree(out);
        EXPECT_EQ(blob, image + ann + Record(0, c.image, c.image, c.ann));
        // and the reader finds it at the end
        yxcom::BoundParts parts;
        ASSERT_EQ(yxcom::SplitBoundBlob(reinterpret_cast<const BYTE *>(blob.data()), blob.size(), &parts), 1);
        EXPECT_TRUE(parts.marked);
        EXPECT_EQ(parts.imageLength, c.image);
        EXPECT_EQ(parts.annLength, c.ann);
    }
    HGLOBAL out = nullptr;
    uint32_t size = 7;
    EXPECT_EQ(yxcom::WriteBoundBlob(nullptr, 0, Block("ann"), 3, &out, &size), -13);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
}

} // namespace
