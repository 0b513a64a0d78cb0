// SPDX-License-Identifier: GPL-3.0-or-later
// The page of received charts in a real browser: headless Chromium opens
// index.html as a file, and every thumbnail must be found pixel for pixel
// in its screenshot. The same page with the thumbnails taken away must fail
// that check, so the check proves the images loaded. Skipped without
// Chromium.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "support/ImageReadBack.h"
#include "support/RigctldProcess.h"
#include "support/StationProgram.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

// Runs headless Chromium on `page` with a fresh profile in `scratch`;
// `what` is "--screenshot=FILE" or "--dump-dom". Returns its standard output.
std::string Chromium(const std::string& browser, const fs::path& scratch, const fs::path& page, const std::string& what) {
  const fs::path profile = scratch / ("profile-" + std::to_string(std::rand()));
  fs::create_directories(profile);
  const std::string command = "HOME=" + test::Quote(profile.string()) + " timeout 120 " + test::Quote(browser) +
                              " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                              " --disable-background-networking --disable-component-update --disable-sync"
                              " --user-data-dir=" + test::Quote((profile / "data").string()) +
                              " --window-size=1100,800 " + test::Quote(what) + " " +
                              test::Quote("file://" + fs::absolute(page).string()) + " 2>" +
                              test::Quote((scratch / "chromium.err").string()) + " >" +
                              test::Quote((scratch / "chromium.out").string());
  EXPECT_EQ(std::system(command.c_str()), 0) << test::Slurp(scratch / "chromium.err");
  return test::Slurp(scratch / "chromium.out");
}

// Whether `small` appears in `shot` unchanged (each channel within 8).
bool Shows(const test::ReadBackImage& shot, const test::ReadBackImage& small) {
  auto close = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; };
  for (int y = 0; y + small.Height <= shot.Height; ++y) {
    for (int x = 0; x + small.Width <= shot.Width; ++x) {
      bool all = true;
      for (int v = 0; v < small.Height && all; ++v)
        for (int u = 0; u < small.Width && all; ++u) all = close(shot.Pixel(x + u, y + v), small.Pixel(u, v));
      if (all) return true;
    }
  }
  return false;
}

TEST(StationPage, ABrowserShowsEveryChartOfThePage) {
  const std::string browser = test::FindOnPath("chromium");
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  const fs::path scratch = test::ScratchFolder("station-browser");
  const fs::path schedule = test::WriteStationSchedule(scratch);
  // Two charts: one in the 10:00 slot, one after it.
  std::vector<std::int16_t> audio = test::StationAudio(30.0, 150, 2);
  const fs::path wav = scratch / "live.wav";
  std::string error;
  ASSERT_TRUE(test::WriteWav(wav.string(), audio.data(), audio.size(), 22050, 1, error)) << error;
  const fs::path out = scratch / "out";
  const test::RunResult r = test::RunStation(
      {"--schedule", schedule.string(), "--station", "coast", "--at", "2025-06-01 09:59:50", "--turn", "-o",
       out.string(), "-"},
      scratch, wav.string());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;

  const std::string dom = Chromium(browser, scratch, out / "index.html", "--dump-dom");
  const std::regex image(R"re(<img src="(thumbs/[^"]+\.png)")re");
  std::vector<std::string> thumbnails;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), image); it != std::sregex_iterator(); ++it)
    thumbnails.push_back((*it)[1]);
  ASSERT_EQ(thumbnails.size(), 2u) << dom;
  EXPECT_NE(dom.find("Test Coast &lt;Radio&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("Outside the schedule"), std::string::npos) << dom;

  Chromium(browser, scratch, out / "index.html", "--screenshot=" + (scratch / "page.png").string());
  const test::ReadBackImage shot = test::ReadImageBack((scratch / "page.png").string());
  ASSERT_TRUE(shot.Ok) << shot.Error;
  for (const std::string& t : thumbnails) {
    const test::ReadBackImage small = test::ReadImageBack((out / t).string());
    ASSERT_TRUE(small.Ok) << small.Error;
    ASSERT_GE(small.Width * small.Height, 1000) << t;
    EXPECT_TRUE(Shows(shot, small)) << t << " is not on the page as shown";
  }

  // Without its thumbnails the same page must fail the check.
  fs::rename(out / "thumbs", out / "thumbs-away");
  Chromium(browser, scratch, out / "index.html", "--screenshot=" + (scratch / "broken.png").string());
  const test::ReadBackImage broken = test::ReadImageBack((scratch / "broken.png").string());
  ASSERT_TRUE(broken.Ok) << broken.Error;
  const test::ReadBackImage small = test::ReadImageBack((out / "thumbs-away" / fs::path(thumbnails[0]).filename()).string());
  EXPECT_FALSE(Shows(broken, small));
}

}  // namespace
}  // namespace tarnwell
