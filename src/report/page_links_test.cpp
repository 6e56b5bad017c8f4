/*
 * Checks links as whole strings, from plain names in the page's own directory to paths that climb
 * above it and bytes that need encoding.
 */
#include "report/page_links.h"

#include <gtest/gtest.h>

namespace {

TEST(RelativeLink, GoesFromThePageDirectoryToThePathPercentEncoded) {
  // Components are compared whole, so /srv/runs/ does not count as holding /srv/run/, and "..." is
  // a name like any other. Bytes of the shared directories never reach the link. Literals are
  // split after \xDC and \x9C because the "be" of "ber" would be read as more hex digits.
  static const struct {
    const char* directory;
    const char* path;
    const char* link;
  } kCases[] = {
      {"/srv/run/", "/srv/run/a.nek.svg", "a.nek.svg"},
      {"/srv/run", "/srv/run/a.nek.svg", "a.nek.svg"},
      {"/srv/run/", "/srv/run/nets/deep/a.nek.svg", "nets/deep/a.nek.svg"},
      {"/srv/run/pages/", "/srv/run/a.nek.svg", "../a.nek.svg"},
      {"/srv/run/pages/", "/srv/other/a.nek.svg", "../../other/a.nek.svg"},
      {"/srv/runs/", "/srv/run/a.nek.svg", "../run/a.nek.svg"},
      {"/", "/a.nek.svg", "a.nek.svg"},
      {"/srv/", "/a.nek.svg", "../a.nek.svg"},
      {"/srv/run/", "/srv/run/\xDC" "ber.nek.svg", "%DCber.nek.svg"},
      {"/srv/run/", "/srv/run/\xC3\x9C" "ber.nek.svg", "%C3%9Cber.nek.svg"},
      {"/srv/run/", "/srv/run/a b#1?%.nek.svg", "a%20b%231%3F%25.nek.svg"},
      {"/srv/run/", "/srv/run/a-b_c~d.nek.svg", "a-b_c~d.nek.svg"},
      {"/srv/run/", "/srv/run/x:y&z<.svg", "x%3Ay%26z%3C.svg"},
      {"/srv/\xDC/", "/srv/\xDC/a.nek.svg", "a.nek.svg"},
      {"/srv/\xDC" "x/", "/srv/\xDC/a.nek.svg", "../%DC/a.nek.svg"},
      {"/a/b/c/", "/x.svg", "../../../x.svg"},
      {"/srv/run/", "/srv/run/.../..a.nek.svg", ".../..a.nek.svg"},
      {"/srv/...", "/srv/.../a.nek.svg", "a.nek.svg"},
  };
  for (const auto& row : kCases)
    EXPECT_EQ(RelativeLink(row.directory, row.path), row.link) << row.directory << " " << row.path;
}

}  // namespace
