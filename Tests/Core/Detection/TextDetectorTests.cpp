#include "Base/Environment.h"
#include "Detection/TextDetector.h"
#include "Detection/TopLevelDomains.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>

namespace velmo {

void PrintTo(const DetectedContent& content, std::ostream* out) {
    const auto list = [out](const char* name, const std::vector<std::string>& texts) {
        *out << name << " [";
        for (std::size_t index = 0; index < texts.size(); ++index)
            *out << (index ? ", \"" : "\"") << texts[index] << "\"";
        *out << "] ";
    };
    list("urls", content.urls);
    list("emails", content.emails);
    *out << "path " << (content.path ? "\"" + *content.path + "\" " : "none ");
    list("webURLs", content.webURLs);
    *out << "isURL " << content.isURL << " ";
    list("fileRefs", content.fileRefs);
}

namespace {

const TopLevelDomains& fixtureDomains() {
    static const TopLevelDomains domains = [] {
        const char* data = std::getenv("VELMO_TEST_DATA");
        auto read = TopLevelDomains::read(std::filesystem::path(data ? data : "") / "PublicSuffix" /
                                          "public_suffix_list.dat");
        if (!read) std::abort();
        return *read;
    }();
    return domains;
}

DetectedContent detect(std::string_view text) {
    return TextDetector::detect(text, fixtureDomains());
}

using Texts = std::vector<std::string>;

DetectedContent links(Texts urls, Texts webURLs, bool isURL = false) {
    return DetectedContent{std::move(urls), {}, std::nullopt, std::move(webURLs), isURL, {}};
}

DetectedContent emails(Texts addresses) {
    return DetectedContent{{}, std::move(addresses), std::nullopt, {}, false, {}};
}

DetectedContent fileRefs(Texts refs) {
    return DetectedContent{{}, {}, std::nullopt, {}, false, std::move(refs)};
}

struct DetectionCase {
    const char* text;
    DetectedContent expected;
};

void expectDetections(const std::vector<DetectionCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(detect(c.text), c.expected) << "text: \"" << c.text << "\"";
}

TEST(TextDetectorTest, FindsNothingInBlankText) {
    expectDetections({
        {"", {}},
        {" \n\t\r\n\u2028 ", {}},
        {"plain words, no links at all.", {}},
        {"version 1.2.3.4 and 3.14, e.g. i.e.", {}},
    });
}

TEST(TextDetectorTest, FindsLinksWithAndWithoutScheme) {
    expectDetections({
        {"https://example.com/a?b=1#c",
         links({"https://example.com/a?b=1#c"}, {"https://example.com/a?b=1#c"}, true)},
        {"  http://example.org/\n", links({"http://example.org/"}, {"http://example.org/"}, true)},
        {"https://example.com/a more", links({"https://example.com/a"}, {"https://example.com/a"})},
        {"https://example.com and http://example.org",
         links({"https://example.com", "http://example.org"}, {"https://example.com", "http://example.org"})},
        // Without a scheme the link reads as http; the web link is offered over https.
        {"example.com", links({"http://example.com"}, {"https://example.com"}, true)},
        {"Read www.example.co.uk/docs?q=1#top.",
         links({"http://www.example.co.uk/docs?q=1#top"}, {"https://www.example.co.uk/docs?q=1#top"})},
        {"Example.COM", links({"http://Example.COM"}, {"https://Example.COM"}, true)},
        {"user.github.io/project",
         links({"http://user.github.io/project"}, {"https://user.github.io/project"}, true)},
        // Only known top-level domains make a bare host a link.
        {"example.invalid and host.lan", {}},
        // Other schemes are links, not web links.
        {"ftp://files.example.org/pub", links({"ftp://files.example.org/pub"}, {})},
        {"slack://open?team=T1 now", links({"slack://open?team=T1"}, {})},
        {"javascript:alert(1) note:x", {}},
        // Closing punctuation of the sentence stays outside; brackets the link opened stay inside.
        {"(see https://en.example.org/wiki/Foo_(bar)).",
         links({"https://en.example.org/wiki/Foo_(bar)"}, {"https://en.example.org/wiki/Foo_(bar)"})},
        {"\"example.com\", 'example.org'!",
         links({"http://example.com", "http://example.org"}, {"https://example.com", "https://example.org"})},
        {"x.com.", links({"http://x.com"}, {"https://x.com"})},
        // Host names outside ASCII get their IDNA form in the URL; the web link keeps the text.
        {"bücher.de", links({"http://xn--bcher-kva.de"}, {"https://bücher.de"}, true)},
        {"пример.рф/путь",
         links({"http://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"}, {"https://пример.рф/путь"}, true)},
        {"http://한국.kr/경로", links({"http://xn--3e0b707e.kr/%EA%B2%BD%EB%A1%9C"},
                                      {"http://xn--3e0b707e.kr/%EA%B2%BD%EB%A1%9C"}, true)},
        {"예시.한국", links({"http://xn--vv4b11d.xn--3e0b707e"}, {"https://예시.한국"}, true)},
        // Letters of another script written straight after the top-level domain are no part of
        // the host.
        {"https://example.com에서 확인", links({"https://example.com"}, {"https://example.com"})},
        {"example.com에서 확인", links({"http://example.com"}, {"https://example.com"})},
        {"https://user@例え.jpの/path",
         links({"https://user@xn--r8jz45g.jp"}, {"https://user@xn--r8jz45g.jp"})},
        // Full-width and CJK punctuation ends a link.
        {"\uFF5Chttp://example.org\uFF5Cbar", links({"http://example.org"}, {"http://example.org"})},
        {"https://example.jp\u3012100-0001 https://example.com/a\uFF0Bb",
         links({"https://example.jp", "https://example.com/a"},
               {"https://example.jp", "https://example.com/a"})},
        // So do full-width letters and digits, in a host or a path.
        {"example.com\uFF11\uFF12\uFF13 https://example.org/a\uFF21\uFF22",
         links({"http://example.com", "https://example.org/a"},
               {"https://example.com", "https://example.org/a"})},
        {"\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.com", {}},
        // A last label in one script is a word, not a top-level domain ("한국", "de") and a suffix.
        {"example.한국어 example.deütsch", {}},
        {"https://example.com/a b", links({"https://example.com/a"}, {"https://example.com/a"})},
        {"https://example.com/a|b",
         links({"https://example.com/a%7Cb"}, {"https://example.com/a%7Cb"}, true)},
        // A word run on from a host name is not a link.
        {"example.com_backup and user@", {}},
        {"https:// nothing", {}},
    });
}

TEST(TextDetectorTest, FindsEmailAddresses) {
    expectDetections({
        {"a.b+c@example.org", emails({"a.b+c@example.org"})},
        {"write to ann@example.com, bob@example.de.", emails({"ann@example.com", "bob@example.de"})},
        // Only the address of a mailto link, without its query.
        {"mailto:Ann@Example.com?subject=Hi", emails({"Ann@Example.com"})},
        {"MAILTO:x@example.de", emails({"x@example.de"})},
        {"ann@example.com에게", emails({"ann@example.com"})},
        {"ann@example.invalid", {}},
        {"ann@localhost", {}},
        {".ann@example.com", DetectedContent{{}, {}, std::nullopt, {}, false, {}}},
    });
}

TEST(TextDetectorTest, FindsLocalAddressesPortsAndIPLiterals) {
    expectDetections({
        {"localhost:3000", links({"http://localhost:3000"}, {"http://localhost:3000"}, true)},
        {"localhost", links({"http://localhost"}, {"http://localhost"}, true)},
        {"open localhost:3000/api and localhost:4000",
         links({"http://localhost:3000/api", "http://localhost:4000"},
               {"http://localhost:3000/api", "http://localhost:4000"})},
        {"http://localhost:8080/x", links({"http://localhost:8080/x"}, {"http://localhost:8080/x"}, true)},
        {"printer.local:631/jobs",
         links({"http://printer.local:631/jobs"}, {"http://printer.local:631/jobs"}, true)},
        {"printer.local", {}},
        // An IPv4 literal with a port or a path is a local address.
        {"see 192.168.0.10:8080/admin now",
         links({"http://192.168.0.10:8080/admin"}, {"http://192.168.0.10:8080/admin"})},
        {"10.0.0.1/status", links({"http://10.0.0.1/status"}, {"http://10.0.0.1/status"}, true)},
        {"192.168.0.256:8080", {}},
        {"010.000.0.1:8080", links({"http://010.000.0.1:8080"}, {"http://010.000.0.1:8080"}, true)},
        {"http://[::1]:8080/x", links({"http://[::1]:8080/x"}, {"http://[::1]:8080/x"}, true)},
        // Ports on host names.
        {"example.com:8443/x", links({"http://example.com:8443/x"}, {"https://example.com:8443/x"}, true)},
        {"example.com:99999", links({"http://example.com"}, {"https://example.com"})},
        {"example.com: a site", links({"http://example.com"}, {"https://example.com"})},
    });
}

TEST(TextDetectorTest, FileReferencesAndDomainsWithFileEndings) {
    expectDetections({
        // Lower-case names whose ending is also a top-level domain are links.
        {"main.rs", links({"http://main.rs"}, {"https://main.rs"}, true)},
        {"see notes.md", links({"http://notes.md"}, {"https://notes.md"})},
        // Inside a longer file name, or written like a file name, they are file references.
        {"see src/main.rs", fileRefs({"src/main.rs"})},
        {"README.md", fileRefs({"README.md"})},
        {"build_notes.md", fileRefs({"build_notes.md"})},
        {"Open docs/Guide.md and notes.txt", fileRefs({"docs/Guide.md", "notes.txt"})},
        {"App.swift:12 and Package.resolved", fileRefs({"App.swift"})},
        {"photo.JPEG, photo.jpg, data.yml", fileRefs({"photo.JPEG", "photo.jpg", "data.yml"})},
        // Part of a link, or of a path, a name is no reference of its own.
        {"https://example.com/docs/readme.md",
         links({"https://example.com/docs/readme.md"}, {"https://example.com/docs/readme.md"}, true)},
        {"~/notes.txt /etc/hosts.txt a.b/c.txt-x", {}},
        {"archive.tar.gz and report.pdf.", fileRefs({"archive.tar.gz", "report.pdf"})},
        {"a1.txt a2.txt a3.txt a4.txt a5.txt a6.txt a7.txt a8.txt a9.txt a10.txt a11.txt a12.txt",
         fileRefs({"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt", "a6.txt", "a7.txt", "a8.txt", "a9.txt",
                   "a10.txt"})},
    });
}

TEST(TextDetectorTest, LooksOnlyAtTheFirstCharacters) {
    const std::string filler(TextDetector::scanLimit - 20, 'a');
    // The link starts inside the limit and is cut there.
    EXPECT_EQ(detect(filler + " https://example.com/abcdefghij"),
              links({"https://example.com"}, {"https://example.com"}));
    EXPECT_EQ(detect(std::string(TextDetector::scanLimit, 'a') + " example.com"), DetectedContent{});
    // Characters, not bytes: "é" written as "e" and a combining accent is one character.
    std::string accents;
    for (std::size_t count = 0; count < TextDetector::scanLimit - 12; ++count)
        accents += "e\u0301";
    EXPECT_EQ(detect(accents + " example.com"), links({"http://example.com"}, {"https://example.com"}));
    EXPECT_EQ(detect(accents + "  example.com"), DetectedContent{});
}

TEST(TextDetectorTest, FindsExistingPaths) {
    TemporaryFolder folder;
    const std::filesystem::path notes = folder.path() / "My Notes.txt";
    std::filesystem::create_directories(notes / "sub");
    const std::string base = folder.path().string();

    DetectedContent expected;
    expected.path = notes.string();
    // Standardised; file references the path holds give way to it.
    EXPECT_EQ(detect(notes.string()), expected);
    EXPECT_EQ(detect(notes.string() + "/"), expected);
    EXPECT_EQ(detect(" " + base + "//./My Notes.txt/sub/..\n"), expected);
    EXPECT_EQ(detect(base + "/missing"), DetectedContent{});
    // A line break inside gives no path, and the reference stays.
    EXPECT_EQ(detect(base + "/My\nNotes.txt"), fileRefs({"Notes.txt"}));

    // The home folder for "~" and first for an elided start; then the root.
    TemporaryFolder home;
    std::filesystem::create_directories(home.path() / "projects" / "velmo");
    Environment::ScopedOverride environment({{"HOME", home.path().string()}});
    const std::string inHome = (home.path() / "projects" / "velmo").string();
    const auto pathOnly = [](std::string path) {
        DetectedContent content;
        content.path = std::move(path);
        return content;
    };
    EXPECT_EQ(detect("~/projects/velmo"), pathOnly(inHome));
    EXPECT_EQ(detect("\u2026/projects/velmo"), pathOnly(inHome));
    EXPECT_EQ(detect(".../projects/velmo"), pathOnly(inHome));
    EXPECT_EQ(detect("\u2026" + base + "/My Notes.txt"), pathOnly(notes.string()));
    EXPECT_EQ(detect("\u2026/nowhere/at/all"), DetectedContent{});
    EXPECT_EQ(detect("relative/path"), DetectedContent{});
}

TEST(TextDetectorTest, ReadsTopLevelDomainsFromTheList) {
    const TopLevelDomains& domains = fixtureDomains();
    for (const char* label : {"com", "COM", "uk", "ck", "io", "рф", "РФ"})
        EXPECT_TRUE(domains.contains(label)) << label;
    for (const char* label : {"", "co", "www", "*", "github", "local", "example"})
        EXPECT_FALSE(domains.contains(label)) << label;
    EXPECT_FALSE(TopLevelDomains::read("/nonexistent/list.dat").has_value());
    // The installed list (publicsuffix package) is where the program looks for it.
    EXPECT_GT(TopLevelDomains::shared().size(), 1000u);
    EXPECT_TRUE(TopLevelDomains::shared().contains("com"));
}

} // namespace
} // namespace velmo
