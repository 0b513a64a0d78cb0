// SPDX-License-Identifier: GPL-3.0-or-later
// The page of received charts: newest first with relative links, every
// text from a schedule escaped, its list surviving a restart, and the old
// page left as it was when the new one cannot be written. The thumbnails
// are box averages of the picture.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "station/ChartPage.h"
#include "station/Thumbnail.h"
#include "support/DecoderRun.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

ChartEntry Entry(const char* time, const char* station, const char* contents, const char* file) {
  ChartEntry e;
  e.Time = ParseUtc(time).value();
  e.Station = station;
  e.Contents = contents;
  e.Khz = "7880";
  e.File = file;
  e.Thumbnail = std::string("thumbs/") + file;
  e.ThumbnailWidth = 240;
  e.ThumbnailHeight = 158;
  return e;
}

void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(ChartPage, NewestFirstWithRelativeLinks) {
  const fs::path folder = test::ScratchFolder("page");
  ChartPage page(folder.string());
  std::string error;
  for (const char* f : {"a.png", "b.png", "c.png"}) Touch(folder / f);
  ASSERT_TRUE(page.Add(Entry("2025-06-01 10:00", "Alpha", "Analysis", "a.png"), error)) << error;
  ASSERT_TRUE(page.Add(Entry("2025-06-01 12:00", "Alpha", "Forecast", "b.png"), error)) << error;
  ASSERT_TRUE(page.Add(Entry("2025-06-01 11:00", "", "", "c.png"), error)) << error;
  const std::string html = test::Slurp(folder / "index.html");
  EXPECT_EQ(html, page.Html());
  const auto b = html.find("href=\"b.png\""), c = html.find("href=\"c.png\""), a = html.find("href=\"a.png\"");
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  EXPECT_NE(html.find("<img src=\"thumbs/b.png\" width=\"240\" height=\"158\""), std::string::npos);
  EXPECT_NE(html.find("2025-06-01 12:00 UTC"), std::string::npos);
  EXPECT_NE(html.find("7880 kHz"), std::string::npos);
  EXPECT_NE(html.find("Outside the schedule"), std::string::npos);
  // No absolute link anywhere: the page works from a file and a server.
  EXPECT_FALSE(std::regex_search(html, std::regex("(href|src)=\"(/|[a-z]+:)")));
  // No temporaries left beside it.
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
}

TEST(ChartPage, TextsFromTheScheduleAreEscaped) {
  const fs::path folder = test::ScratchFolder("page");
  Touch(folder / "x.png");
  ChartPage page(folder.string());
  std::string error;
  ASSERT_TRUE(page.Add(Entry("2025-06-01 10:00", "<script>alert(1)</script>", "Wind & \"waves\" 'N'", "x.png"), error));
  const std::string html = page.Html();
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("Wind &amp; &quot;waves&quot; &#39;N&#39;"), std::string::npos);
  EXPECT_EQ(UrlPath("a b/c#d?.png"), "a%20b/c%23d%3F.png");
  EXPECT_EQ(UrlPath("c:x.png"), "c%3Ax.png");  // never read as a scheme
  EXPECT_EQ(UrlPath("20250601_1000Z_A-B.png"), "20250601_1000Z_A-B.png");
}

TEST(ChartPage, ARestartKeepsTheChartsWhosePicturesAreStillThere) {
  const fs::path folder = test::ScratchFolder("page");
  std::string error;
  {
    ChartPage page(folder.string());
    for (const char* f : {"kept.png", "gone.png"}) {
      Touch(folder / f);
      ASSERT_TRUE(page.Add(Entry("2025-06-01 10:00", "Alpha\tTab", "Line\nbreak", f), error)) << error;
    }
  }
  fs::remove(folder / "gone.png");
  // A line someone broke by hand, and one pointing out of the folder.
  std::ofstream(folder / "charts.tsv", std::ios::app) << "garbage\n1\tA\tB\t\t../../etc/passwd\t\t0\t0\n";
  ChartPage again(folder.string());
  again.Load();
  ASSERT_EQ(again.Entries().size(), 1u);
  EXPECT_EQ(again.Entries()[0].File, "kept.png");
  EXPECT_EQ(again.Entries()[0].Station, "Alpha Tab");
  EXPECT_EQ(again.Entries()[0].Contents, "Line break");
  EXPECT_EQ(again.Entries()[0].ThumbnailHeight, 158);
}

TEST(ChartPage, WhatCannotBeWrittenIsReportedAndTheOldFileStays) {
  const fs::path folder = test::ScratchFolder("page");
  std::ofstream(folder / "index.html") << "old";
  // The list cannot take its name (a folder is in the way): the page that
  // would follow it is not replaced either.
  fs::create_directory(folder / ChartPage::kListName);
  ChartPage page(folder.string());
  std::string error;
  EXPECT_FALSE(page.Add(Entry("2025-06-01 10:00", "A", "B", "x.png"), error));
  EXPECT_NE(error.find("charts.tsv"), std::string::npos) << error;
  EXPECT_EQ(test::Slurp(folder / "index.html"), "old");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"charts.tsv", "index.html", "out"}));  // no temporary left
  ChartPage missing((folder / "no-such-folder").string());
  EXPECT_FALSE(missing.Add(Entry("2025-06-01 10:00", "A", "B", "x.png"), error));
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

TEST(Thumbnail, ShrinksByBoxAveragesKeepingProportions) {
  Bitmap24 picture(760, 500);
  // Left half black, right half white.
  picture.FillRect(0, 0, 380, 500, Rgb{0, 0, 0});
  picture.FillRect(380, 0, 760, 500, Rgb{255, 255, 255});
  const Bitmap24 t = Thumbnail(picture);
  EXPECT_EQ(t.Width(), 240);
  EXPECT_EQ(t.Height(), 158);
  EXPECT_EQ(t.Pixel(10, 80).r, 0);
  EXPECT_EQ(t.Pixel(230, 80).g, 255);
  // The halves meet at a box border: no grey column between them.
  int grey = 0;
  for (int x = 0; x < t.Width(); ++x) grey += t.Pixel(x, 10).r > 0 && t.Pixel(x, 10).r < 255;
  EXPECT_EQ(grey, 0);
  // Fine stripes average to grey everywhere; picking one pixel of each box
  // would give black or white.
  Bitmap24 stripes(760, 500);
  stripes.Fill(Rgb{0, 0, 0});
  for (int x = 0; x < 760; x += 2) stripes.FillRect(x, 0, x + 1, 500, Rgb{255, 255, 255});
  const Bitmap24 averaged = Thumbnail(stripes);
  for (int x = 0; x < averaged.Width(); ++x) {
    ASSERT_GT(averaged.Pixel(x, 50).g, 60) << x;
    ASSERT_LT(averaged.Pixel(x, 50).g, 200) << x;
  }
  Bitmap24 small(100, 40);
  small.Fill(Rgb{10, 20, 30});
  const Bitmap24 same = Thumbnail(small);
  EXPECT_EQ(same.Width(), 100);
  EXPECT_EQ(same.Pixel(99, 39).b, 30);
  EXPECT_EQ(Thumbnail(Bitmap24()).Width(), 0);
  const Bitmap24 tall = Thumbnail(Bitmap24(500, 2280));
  EXPECT_EQ(tall.Height(), 240);
  EXPECT_EQ(tall.Width(), 53);
}

}  // namespace
}  // namespace tarnwell
