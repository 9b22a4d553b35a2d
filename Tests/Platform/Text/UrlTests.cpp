#include "Platform/Text/Url.hpp"

#include "Tests/Support/Urls.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace tvk;
using tvk::test::url;

TEST(Url, SplitsAnAbsoluteUrlIntoItsComponents)
{
    auto parsed = url("https://jane:s%20cret@Us02Web.Zoom.us:8443/j/857%2012?pwd=abc&x#frag%20ment");
    EXPECT_EQ(parsed.scheme(), "https");
    EXPECT_EQ(parsed.user(), "jane");
    EXPECT_EQ(parsed.password(), "s cret");
    EXPECT_EQ(parsed.host(), "Us02Web.Zoom.us");
    EXPECT_EQ(parsed.port(), 8443);
    EXPECT_EQ(parsed.percentEncodedPath(), "/j/857%2012");
    EXPECT_EQ(parsed.path(), "/j/857 12");
    EXPECT_EQ(parsed.pathComponents(), (std::vector<std::string> { "/", "j", "857 12" }));
    EXPECT_EQ(parsed.lastPathComponent(), "857 12");
    EXPECT_EQ(parsed.query(), "pwd=abc&x");
    EXPECT_EQ(parsed.fragment(), "frag%20ment");
}

TEST(Url, KeepsTheTextOfAValidUrlByteForByte)
{
    for (std::string_view text : { "HTTPS://TEAMS.MICROSOFT.COM/L/MEETUP-JOIN/19%3A", "zoommtg://zoom.us/join?confno=1&pwd=a.b",
             "msteams:/l/meetup-join/19%3ameeting_x%40thread.v2/0", "mailto:jane@example.com", "ts3server://voice.example.org?port=9987",
             "https://www.google.com/url?q=https://meet.google.com/abc-defg-hij&sa=D", "relative/path?x=1" })
        EXPECT_EQ(url(text).absoluteString(), text);
}

TEST(Url, PercentEncodesWhatPastedLinksCarryButRfc3986Forbids)
{
    EXPECT_EQ(url("https://x.example/Jürgen").absoluteString(), "https://x.example/J%C3%BCrgen");
    EXPECT_EQ(url("https://x.example/a|b{c}^`\\\"<>").absoluteString(), "https://x.example/a%7Cb%7Bc%7D%5E%60%5C%22%3C%3E");
    EXPECT_EQ(url("https://x.example/#/route#anchor").absoluteString(), "https://x.example/#/route%23anchor");
    EXPECT_EQ(url("https://x.example/100%?a=%zz").absoluteString(), "https://x.example/100%25?a=%25zz");
    EXPECT_EQ(url("https://x.example/[a]").absoluteString(), "https://x.example/%5Ba%5D");
    EXPECT_EQ(url("https://[2001:db8::1]:8080/").host(), "2001:db8::1");
    EXPECT_EQ(url("https://x.example/Jürgen").lastPathComponent(), "Jürgen");
}

TEST(Url, TextThatIsNoUrlDoesNotParse)
{
    for (std::string_view text : { "", "https://x.example/a b", " https://x.example/", "https://x.example/\n", "https://x.example/\x01",
             "https://x.example:99999/", "https://x.example:port/", "https://[2001:db8::1/", "1https://x.example/", "ht tp://x" })
        EXPECT_FALSE(Url::make(text)) << text;
    EXPECT_FALSE(Url::make(std::string_view("https://x.example/\xff", 19)));
    EXPECT_FALSE(Url::make(std::string_view("https://x.example/\0a", 20)));
}

TEST(Url, HostIsAbsentWithoutAuthorityOrWhenEmpty)
{
    EXPECT_FALSE(url("mailto:jane@example.com").host());
    EXPECT_FALSE(url("file:///tmp/a").host());
    EXPECT_FALSE(url("msteams:/l/meetup-join/x").host());
    EXPECT_FALSE(url("relative/path").scheme());
    EXPECT_FALSE(url("https://x.example/").port());
    EXPECT_FALSE(url("https://x.example/").query());
    EXPECT_FALSE(url("https://x.example/").fragment());
    EXPECT_EQ(url("https://x.example/?").query(), "");
}

TEST(Url, LastPathComponentSkipsEmptySegments)
{
    EXPECT_EQ(url("https://zoom.us/j/123456789/").lastPathComponent(), "123456789");
    EXPECT_EQ(url("https://zoom.us/my/jane.doe?pwd=x").lastPathComponent(), "jane.doe");
    EXPECT_EQ(url("https://zoom.us/").lastPathComponent(), "/");
    EXPECT_EQ(url("https://zoom.us").lastPathComponent(), "");
    EXPECT_EQ(url("https://x.example/a%2Fb").lastPathComponent(), "a/b");
}

TEST(Url, QueryItemsTellAMissingValueFromAnEmptyOneAndDecodeOnce)
{
    UrlComponents components(url("https://x.example/?flag&empty=&q=https%3A%2F%2Fa.example%2F%253a&plus=a+b&q=second&=v"));
    auto items = components.queryItems();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 6u);
    EXPECT_EQ((*items)[0], (UrlQueryItem { "flag", std::nullopt }));
    EXPECT_EQ((*items)[1], (UrlQueryItem { "empty", "" }));
    EXPECT_EQ((*items)[2], (UrlQueryItem { "q", "https://a.example/%3a" }));
    EXPECT_EQ((*items)[3], (UrlQueryItem { "plus", "a+b" }));
    EXPECT_EQ((*items)[5], (UrlQueryItem { "", "v" }));
    EXPECT_EQ(components.firstQueryItem("q")->value, "https://a.example/%3a");
    EXPECT_FALSE(components.firstQueryItem("Q"));
    EXPECT_FALSE(components.firstQueryItem("missing"));
}

TEST(Url, QueryItemsAreAbsentWithoutAQueryAndEmptyForABareQuestionMark)
{
    EXPECT_FALSE(UrlComponents(url("https://x.example/")).queryItems());
    EXPECT_EQ(UrlComponents(url("https://x.example/?")).queryItems(), std::vector<UrlQueryItem> {});
    // A value that does not decode to UTF-8 is kept as written rather than lost.
    EXPECT_EQ(UrlComponents(url("https://x.example/?a=%FF")).firstQueryItem("a")->value, "%FF");
}

TEST(Url, ComponentsGiveBackTheUrlTheyCameFrom)
{
    for (std::string_view text : { "https://jane:pw@x.example:8443/a/b?c=d#e", "https://[2001:db8::1]:8080/p", "mailto:jane@example.com",
             "file:///tmp/a%20b", "msteams:/l/meetup-join/x?y", "//host/only" }) {
        auto components = UrlComponents::make(text);
        ASSERT_TRUE(components) << text;
        EXPECT_EQ(components->string(), text);
        EXPECT_EQ(components->url(), Url::make(text));
    }
    // The port is a number: an empty one is dropped and leading zeros go.
    EXPECT_EQ(UrlComponents::make("https://x.example:/a")->string(), "https://x.example/a");
    EXPECT_EQ(UrlComponents::make("https://x.example:0080/a")->string(), "https://x.example:80/a");
    EXPECT_EQ(Url::make("https://x.example:/a")->port(), std::nullopt);

    auto components = *UrlComponents::make("https://x.example/a%20b#c%20d");
    EXPECT_EQ(components.path(), "/a b");
    EXPECT_EQ(components.fragment(), "c d");
    EXPECT_EQ(components.host(), "x.example");
}

TEST(Url, FileUrlsEncodeThePath)
{
    EXPECT_EQ(Url::fileUrl("/home/jane/.local/share/tarvik/Conference Services.plist").absoluteString(),
        "file:///home/jane/.local/share/tarvik/Conference%20Services.plist");
    EXPECT_EQ(Url::fileUrl("/tmp/ü#?").absoluteString(), "file:///tmp/%C3%BC%23%3F");
}

TEST(Url, EqualityAndHashingFollowTheText)
{
    std::unordered_set<Url> urls { url("https://x.example/a"), url("https://x.example/a"), url("HTTPS://x.example/a") };
    EXPECT_EQ(urls.size(), 2u);
    EXPECT_NE(url("https://x.example/a"), url("https://x.example/a/"));
}
