/*
 * Pins down the JSON form of the scan cache in both directions. Writing is compared with exact
 * bytes, and reading with the ScanCache it should give back. Two tables then mark the limits of
 * the reader: documents that each break one rule and must be refused, and documents that differ
 * only in layout, key order or unknown keys and must all read as the same cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scanner/cache_format.h"
#include "base/utf8_text.h"
#include "scan_fixture.h"

namespace qv::test {
namespace {

// Leaves version at its default, which sample_text shows as 2. The values cover the awkward cases:
// backslashes that need escaping, a path with a three-byte UTF-8 character, and a size of 2^64 -
// 1, which a reader going through double would round.
ScanCache sample() {
    ScanCache c;
    c.created_at = 1'700'000'123;
    c.local_root = "C:\\Users\\u\\AppData\\Local";
    c.roaming_root = "/r";
    c.entries = {{"/l/a", 42, 7, 9}, {path_from_utf8("/l/\xE4\xB8\xAD"), 18446744073709551615u, 0, 0}};
    return c;
}

// In the raw parts, two backslashes are the JSON escape for one. The last part is an ordinary
// literal because a raw string would keep \xE4 as four characters instead of one byte.
constexpr const char* sample_text =
    R"({"version":2,"created_at":1700000123,"local_root":"C:\\Users\\u\\AppData\\Local","roaming_root":"/r",)"
    R"("entries":[{"path":"/l/a","size":42,"modified_time":7,"scanned_time":9},)"
    "{\"path\":\"/l/\xE4\xB8\xAD\",\"size\":18446744073709551615,\"modified_time\":0,\"scanned_time\":0}]}";

TEST(CacheFormatTest, WritesCompactTextWithKeysInOrder) {
    EXPECT_EQ(serialize_scan_cache(sample()).value(), sample_text);
    EXPECT_EQ(parse_scan_cache(sample_text), sample());
}

TEST(CacheFormatTest, EscapesOnlyWhatJsonRequires) {
    ScanCache c;
    c.entries = {{path_from_utf8("/q\"b\\\b\t\n\f\r\x01\x1f\x7f\xC3\xA9/"), 1, 2, 3}};
    const auto text = serialize_scan_cache(c).value();
    EXPECT_NE(text.find(R"("path":"/q\"b\\\b\t\n\f\r\u0001\u001f)"
                        "\x7f\xC3\xA9/\""),
              std::string::npos)
        << text;
    EXPECT_EQ(parse_scan_cache(text), c);
}

TEST(CacheFormatTest, PathThatIsNotUtf8CannotBeWritten) {
    auto c = sample();
    // One such path after two good entries fails the whole write; it is not silently left out.
    c.entries.push_back({not_unicode("/l"), 1, 1, 1});
    EXPECT_FALSE(serialize_scan_cache(c).has_value());
}

TEST(CacheFormatTest, RejectsEverythingButOneWellFormedObject) {
    const std::string entry = R"({"path":"/a","size":1,"modified_time":2,"scanned_time":3})";
    // The text in top must be empty or end with its own comma, since "entries" follows it
    // directly. Only then does a row fail for the reason it names.
    const auto doc = [&](const std::string& top, const std::string& entries) {
        return "{" + top + R"("entries":[)" + entries + "]}";
    };
    const std::string head = R"("version":2,"created_at":5,"local_root":"/l","roaming_root":"/r",)";
    // Numbers sit just past their limits: 4294967296 is 2^32, and 18446744073709551616 is 2^64,
    // one more than the size sample() writes. A repeated key is refused even when both values
    // agree, and 5.0 is refused although it is whole. The cut at 40 bytes ends right after the key
    // "local_root", before its colon.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not an object", "[]"},
        {"a number", "2"},
        {"missing version", doc(R"("created_at":5,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"missing created_at", doc(R"("version":2,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"missing local_root", doc(R"("version":2,"created_at":5,"roaming_root":"/r",)", entry)},
        {"missing roaming_root", doc(R"("version":2,"created_at":5,"local_root":"/l",)", entry)},
        {"missing entries", R"({"version":2,"created_at":5,"local_root":"/l","roaming_root":"/r"})"},
        {"entry without size", doc(head, R"({"path":"/a","modified_time":2,"scanned_time":3})")},
        {"entry without path", doc(head, R"({"size":1,"modified_time":2,"scanned_time":3})")},
        {"duplicated top key", doc(head + R"("version":2,)", entry)},
        {"duplicated entries", doc(head + R"("entries":[],)", entry)},
        {"duplicated entry key", doc(head, R"({"path":"/a","size":1,"size":1,"modified_time":2,"scanned_time":3})")},
        {"version as text", doc(R"("version":"2","created_at":5,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"version above 32 bits", doc(R"("version":4294967296,"created_at":5,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"negative time", doc(R"("version":2,"created_at":-5,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"fractional time", doc(R"("version":2,"created_at":5.5,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"whole number written as fraction", doc(R"("version":2,"created_at":5.0,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"exponent", doc(R"("version":2,"created_at":5e2,"local_root":"/l","roaming_root":"/r",)", entry)},
        {"beyond 64 bits", doc(head, R"({"path":"/a","size":18446744073709551616,"modified_time":2,"scanned_time":3})")},
        {"null root", doc(R"("version":2,"created_at":5,"local_root":null,"roaming_root":"/r",)", entry)},
        {"root as number", doc(R"("version":2,"created_at":5,"local_root":1,"roaming_root":"/r",)", entry)},
        {"entries as object", "{" + head + R"("entries":{}})"},
        {"entry as number", doc(head, "1")},
        {"entry as array", doc(head, "[]")},
        {"path as object", doc(head, R"({"path":{},"size":1,"modified_time":2,"scanned_time":3})")},
        {"trailing garbage", doc(head, entry) + "x"},
        {"second object", doc(head, entry) + "{}"},
        {"byte-order mark", "\xEF\xBB\xBF" + doc(head, entry)},
        {"comment", "/* c */" + doc(head, entry)},
        {"lone surrogate escape", doc(head, R"({"path":"/\ud800","size":1,"modified_time":2,"scanned_time":3})")},
        {"cut off", doc(head, entry).substr(0, 40)},
    };
    // Without this, a slip in doc or head would make the rows fail for the wrong reason and the
    // loop below would still pass.
    ASSERT_TRUE(parse_scan_cache(doc(head, entry)).has_value()) << "the base document is valid";
    for (const auto& [what, text] : cases) EXPECT_FALSE(parse_scan_cache(text).has_value()) << what;
}

TEST(CacheFormatTest, AcceptsExtraKeysWhiteSpaceAndAnyKeyOrder) {
    // The first document hides a "version" with a text value inside "note", which must not count
    // as the top-level key or as its duplicate. Its unknown "more" holds -1.5, a form refused for
    // the known times.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"extra keys of every shape",
         R"({"note":{"a":[1,{"version":"x"}]},"version":2,"created_at":5,"x":null,"local_root":"/l",)"
         R"("roaming_root":"/r","entries":[{"path":"/a","extra":[[]],"size":1,"modified_time":2,)"
         R"("scanned_time":3,"more":-1.5}],"tail":true})"},
        {"white space everywhere",
         " \r\n\t{ \"version\" : 2 ,\n\"created_at\":5,\"local_root\"\t:\"/l\",\"roaming_root\":\"/r\",\n"
         "\"entries\" : [ { \"path\":\"/a\", \"size\":1,\"modified_time\":2,\"scanned_time\":3 } ] }\n\r\t "},
        {"keys in another order",
         R"({"entries":[{"scanned_time":3,"modified_time":2,"size":1,"path":"/a"}],"roaming_root":"/r",)"
         R"("local_root":"/l","created_at":5,"version":2})"},
    };
    // Version is not set here, so the comparison also requires the default to equal the 2 in the
    // documents.
    ScanCache expected;
    expected.created_at = 5;
    expected.local_root = "/l";
    expected.roaming_root = "/r";
    expected.entries = {{"/a", 1, 2, 3}};
    for (const auto& [what, text] : cases) EXPECT_EQ(parse_scan_cache(text), expected) << what;

    // The reader hands back a foreign version instead of refusing it. 4294967295 is the largest
    // 32-bit value, one below the refused row above; empty roots, a zero time and an empty list
    // are accepted too.
    const auto other_version = parse_scan_cache(
        R"({"version":4294967295,"created_at":0,"local_root":"","roaming_root":"","entries":[]})");
    ASSERT_TRUE(other_version.has_value());
    EXPECT_EQ(other_version->version, 4294967295u);
}

}  // namespace
}  // namespace qv::test
