// The error mapping of the HTTP calls, number by number.
#include "../src/record.h"

#include <gtest/gtest.h>

namespace {

// Runs MapError over a table of error numbers and the statuses expected for them. Within a run the
// status falls as the number rises, 12001 giving -435 and 12007 giving -441, but 12023 and 12024
// share -457. Numbers without a status give 0, inside the runs and outside.
TEST(InetMapping, EveryRangeOfTheTable) {
    struct Case {
        DWORD error;
        int status;
    } cases[] = {
        {12001, -435}, {12002, -436}, {12007, -441}, {12009, -443},
        {12010, 0},    {12011, 0},    {12012, -446}, {12014, -448}, {12023, -457}, {12024, -457},
        {12025, 0},    {12026, -460}, {12027, -461}, {12028, -462}, {12029, 0},    {12030, -464},
        {12031, -465}, {12032, 0},    {12033, -467}, {12034, -468}, {12035, 0},    {12036, 0},
        {12037, -470}, {12045, -478}, {12046, -479}, {12047, 0},    {12048, -481}, {12049, 0},
        {12052, -485}, // a failure, never the positive number itself
        {12149, 0},    {12150, -486}, {12152, -488}, {12156, -492}, {12157, 0},    {12159, 0},
        {12160, -493}, {12162, -495}, {12163, 0},    {12168, -496}, {12169, 0},    {0, 0},
        {8, 0},        {11999, 0},
    };
    // The number is streamed so that a failure names its row.
    for (const Case &c : cases) EXPECT_EQ(yx::inet::MapError(c.error), c.status) << c.error;
}

} // namespace
