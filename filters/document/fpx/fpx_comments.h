// FlashPix properties as comments 68 to 157: the library's ten group records,
// the self-describing comment records, the checks a caller's record passes
// and the conversions both ways.
#pragma once

#include "fpxlib.h"

#include <yx/yxplugin.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace yx::fpxplugin {

constexpr int kFirstComment = 68, kLastComment = 157, kGroups = 10;

// The library's records of the ten groups of one image.
struct GroupRecords {
    FpxSummaryGroup g1;
    FpxFileSourceGroup g2;
    FpxIntellectualPropertyGroup g3;
    FpxContentDescriptionGroup g4;
    FpxCameraInfoGroup g5;
    FpxPerPictureGroup g6;
    FpxDigitalCameraGroup g7;
    FpxFilmGroup g8;
    FpxDocumentScanGroup g9;
    FpxScanDeviceGroup g10;
};

// What values built from callers' records hold until their group is written:
// aligned copies of the records' data and the library's element tables.
class GroupBuild {
public:
    GroupBuild() = default;
    GroupBuild(const GroupBuild &) = delete;
    GroupBuild &operator=(const GroupBuild &) = delete;
    ~GroupBuild() { Release(); }
    void *Copy(const uint8_t *from, uint64_t bytes);
    // A list of n texts from the library (ordinal 140); false when it has none.
    bool List(uint32_t n, FpxWideTextList *list);
    void Release();

private:
    std::deque<std::vector<uint64_t>> m_copies;
    std::vector<FpxWideTextList> m_lists;
};

// The first and last comment of group g (1..10).
int FirstOf(int g);
int LastOf(int g);
int GroupOf(int comment);

// Library error number of reading / writing group g.
int ReadGroup(FPXImage *image, int g, GroupRecords *r);
int WriteGroup(FPXImage *image, int g, const GroupRecords *r);

bool Present(int comment, const GroupRecords &r);
// The room a present comment takes in a reply.
uint64_t ReplySize(int comment, const GroupRecords &r);
// Writes a present comment's record at `to` (ReplySize bytes reserved).
void WriteRecord(int comment, const GroupRecords &r, uint8_t *to);
// Sets a comment's property from the table: present when its record passes
// the checks for the property's type and converts, else absent.
void SetFromTable(int comment, const YorlCommentTable *table, GroupRecords *r, GroupBuild *b);

} // namespace yx::fpxplugin
