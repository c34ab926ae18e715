/*
 * Passes one measured entry and one with a problem through LibraryPageHtml and searches the
 * returned page for exact fragments, so a change of markup or attribute order fails here too.
 */
#include "svgout/library_page.h"

#include <gtest/gtest.h>

namespace hp {
namespace {

TEST(LibraryPageTest, NamesFromFilesAreEscapedInTheGridAndThePictureUrls) {
    LibraryEntry odd;
    odd.name = "A&B<\x84\"";  // CP437: a-umlaut
    // The picture name comes from the raw name; in the page its UTF-8 bytes are percent-encoded,
    // so the a-umlaut becomes %C3%A4 in src but stays a character in alt.
    odd.picture = PictureFileName(odd.name);
    odd.measured = true;
    odd.width = 1700;
    // Lies exactly between two one-decimal values; the page is expected to show 12.2, and 1700
    // without decimals.
    odd.height = 12.25;
    odd.scale = "M 1:32";
    LibraryEntry broken;
    broken.name = "KAPUTT";
    broken.picture = PictureFileName(broken.name);
    broken.problem = "Datei-Header nicht lesbar";
    const std::string html = LibraryPageHtml("/cad/<makros>", {odd, broken});

    EXPECT_NE(html.find("<figure data-name=\"A&amp;B&lt;\xC3\xA4&quot;\"><img "
                        "src=\"A%26B%3C%C3%A4%22.svg\" alt=\"A&amp;B&lt;\xC3\xA4&quot;\">"
                        "<figcaption><b>A&amp;B&lt;\xC3\xA4&quot;</b><span class=\"size\">1700 "
                        "\xC3\x97 12.2 mm</span><span class=\"scale\">M 1:32</span>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<b>KAPUTT</b><span class=\"problem\">Datei-Header nicht lesbar</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<title>Macro-Bibliothek /cad/&lt;makros&gt;</title>"), std::string::npos);
    // The filter and its script belong to the page; nothing is loaded from elsewhere.
    EXPECT_NE(html.find("<input id=\"filter\" type=\"search\""), std::string::npos);
    EXPECT_NE(html.find("field.addEventListener('input',narrow)"), std::string::npos);
    // An absolute URL of any scheme would contain this.
    EXPECT_EQ(html.find("://"), std::string::npos);
}

}  // namespace
}  // namespace hp
