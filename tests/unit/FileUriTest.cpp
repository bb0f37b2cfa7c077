/*
 * Checks how file URIs and local paths convert into each other, comparing path bytes rather than
 * text. A parameterized suite passes each case's URI to platform::localFileFromUri and expects
 * either the exact bytes, read through platform::pathBytes, or no path at all. A second test
 * builds a path from raw bytes and writes it with uriFromLocalFile. It then compares the exact URI
 * text and reads the URI back to the same bytes.
 */
#include "platform/FileUri.h"
#include "platform/PathBytes.h"

#include "NamedCases.h"

#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;

// The name labels each instantiated case through caseName.
struct UriCase {
    const char* name;
    const char* uri;
    std::optional<QByteArray> path; // the path's bytes; nothing when refused
};

class FileUriTest : public testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, NamesALocalPathOrNothing) {
    const auto path = platform::localFileFromUri(QString::fromUtf8(GetParam().uri));
    // Whether a path exists is asserted first, so a refused URI stops the case before the
    // dereference below.
    ASSERT_EQ(path.has_value(), GetParam().path.has_value());
    if (path) {
        // Bytes are compared, not QString, so a path that is not UTF-8, such as the escaped
        // caf%E9, must come back as the single raw byte.
        EXPECT_EQ(platform::pathBytes(*path), *GetParam().path);
    }
}

// Accepted forms are an empty host or localhost in any letter case, or no authority. Other hosts
// and schemes, relative or host-only forms, broken or cut escapes, an escaped NUL, queries and
// fragments are refused.
INSTANTIATE_TEST_SUITE_P(
    Uris, FileUriTest,
    testing::Values(UriCase{"EmptyHost", "file:///home/u/a.mp4", "/home/u/a.mp4"},
                    UriCase{"Localhost", "file://localhost/home/u/a.mp4", "/home/u/a.mp4"},
                    UriCase{"LettersInAnyCase", "FILE://LocalHost/home/u/a.mp4", "/home/u/a.mp4"},
                    UriCase{"NoAuthority", "file:/home/u/a.mp4", "/home/u/a.mp4"},
                    UriCase{"EscapedBlank", "file:///home/u/my%20clip.mp4", "/home/u/my clip.mp4"},
                    UriCase{"EscapedUtf8", "file:///v/vid%C3%A9o.mp4", "/v/vid\xc3\xa9o.mp4"},
                    UriCase{"UnescapedUtf8", "file:///v/vid\xc3\xa9o.mp4", "/v/vid\xc3\xa9o.mp4"},
                    UriCase{"NotUtf8", "file:///v/caf%E9.mp4", "/v/caf\xe9.mp4"},
                    UriCase{"OtherHost", "file://otherhost/x.mp4", std::nullopt},
                    UriCase{"OtherScheme", "http://example.org/a.mp4", std::nullopt},
                    UriCase{"Relative", "file:a.mp4", std::nullopt},
                    UriCase{"HostOnly", "file://localhost", std::nullopt},
                    UriCase{"BrokenEscape", "file:///a%zz.mp4", std::nullopt},
                    UriCase{"CutEscape", "file:///a.mp4%2", std::nullopt},
                    UriCase{"EscapedNul", "file:///a%00.mp4", std::nullopt},
                    UriCase{"Query", "file:///a.mp4?start=10", std::nullopt},
                    UriCase{"Fragment", "file:///a.mp4#t=10", std::nullopt},
                    UriCase{"Nothing", "", std::nullopt}),
    caseName);

// What the player hands to others names the same bytes when read back, and escapes what
// would end or break a URI.
TEST(FileUriWritten, NamesThePathsBytes) {
    const struct {
        QByteArray path;
        const char* uri;
    } cases[] = {
        {"/home/u/a.mp4", "file:///home/u/a.mp4"},
        {"/v/my clip #2?.mp4", "file:///v/my%20clip%20%232%3F.mp4"},
        {"/v/100%.mp4", "file:///v/100%25.mp4"},
        {"/v/vid\xc3\xa9o.mp4", "file:///v/vid%C3%A9o.mp4"},
        {"/v/caf\xe9.mp4", "file:///v/caf%E9.mp4"},
    };
    for (const auto& c : cases) {
        const QString path = platform::pathFromBytes(c.path);
        // The URI must match as exact text, with upper-case hex escapes for blank, #, ?, % and
        // non-ASCII bytes, while slashes stay as they are.
        const QString uri = platform::uriFromLocalFile(path);
        EXPECT_EQ(uri, QString::fromLatin1(c.uri));
        // Reading the written URI back must not be refused and must give the starting bytes again.
        const auto back = platform::localFileFromUri(uri);
        ASSERT_TRUE(back.has_value()) << c.uri;
        EXPECT_EQ(platform::pathBytes(*back), c.path);
    }
}

} // namespace
