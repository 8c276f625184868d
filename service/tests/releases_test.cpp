/*
 * Tests version comparison and the publishing of desktop releases with the service's release add
 * command, then their offer at the updater endpoints. Each release test runs a ServiceProcess,
 * writes package and signature files into its data directory, and calls run_service_command on
 * that directory; the exit status is 0 when a release is added and 2 when it is refused. The
 * updater endpoint answers 204 when nothing newer exists for the platform and running version.
 * Otherwise it answers 200 with JSON giving the version, notes and, for each platform, a signature
 * and download URL.
 */
#include <gtest/gtest.h>
#include <fstream>

#include "api.hpp"
#include "core/releases.hpp"

namespace tovu::testing {
namespace {

TEST(Versions, CompareNumerically) {
  struct Case {
    std::string a, b;
    int sign;
  };
  // Parts compare as numbers, not text, so 1.0.9 is below 1.0.10. Missing parts count as zero, so
  // 1.0 equals 1.0.0 and 2 is above 1.99.99.
  const std::vector<Case> cases = {{"1.0.34", "1.0.34", 0}, {"1.0.35", "1.0.34", 1},
                                   {"1.0.9", "1.0.10", -1}, {"2", "1.99.99", 1},
                                   {"1.0", "1.0.0", 0},     {"1.0.34", "1.1", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const int result = core::compare_versions(c.a, c.b);
    // (result > 0) - (result < 0) turns any value into -1, 0 or 1, so only the sign of
    // compare_versions is checked.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

TEST(ReleasesTest, PublishedReleasesReachTheUpdater) {
  ServiceProcess service;
  Api api(service);
  const std::string dir = service.data_dir().string();
  // Nothing is published yet, so the updater answers 204 and /releases/latest answers 404.
  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/1.0.34").status, 204);
  EXPECT_EQ(api.get("/releases/latest").status, 404);

  const auto package = service.data_dir() / "package.tar.gz";
  const auto signature = service.data_dir() / "package.sig";
  std::ofstream(package, std::ios::binary) << "package bytes";
  std::ofstream(signature) << "c2lnbmF0dXJlIHRleHQ=\n";
  const auto add = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--data-dir", dir, "release", "add"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_service_command(args, "");
  };
  // An unknown platform name is refused with exit status 2.
  EXPECT_EQ(add({"1.0.35", "plan9-mips", package.string(), signature.string()}), 2);
  // A draft of a newer version is stored, but it must not be offered.
  EXPECT_EQ(add({"1.0.36", "linux-x86_64", package.string(), signature.string(), "--draft"}), 0);
  // --critical sets is_critical, which is checked at /releases/latest below.
  ASSERT_EQ(add({"1.0.35", "linux-x86_64", package.string(), signature.string(), "--notes",
                 "Correções", "--critical"}),
            0);

  auto offered = api.get("/desktop/updates/linux-x86_64/1.0.34");
  ASSERT_EQ(offered.status, 200) << offered.body;
  const auto release = offered.json();
  EXPECT_EQ(release["version"], "1.0.35");  // the draft is not offered
  EXPECT_EQ(release["notes"], "Correções");
  EXPECT_FALSE(release["pub_date"].get<std::string>().empty());
  const auto& platform = release["platforms"]["linux-x86_64"];
  // The newline written into the signature file is not part of the signature that is offered.
  EXPECT_EQ(platform["signature"], "c2lnbmF0dXJlIHRleHQ=");
  auto download = http_request("GET", platform["url"].get<std::string>());
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, "package bytes");
  EXPECT_EQ(download.header("x-content-type-options"), "nosniff");

  // An install already at 1.0.35 has nothing newer, and a platform with no release also gets 204.
  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/1.0.35").status, 204);
  EXPECT_EQ(api.get("/desktop/updates/darwin-aarch64/1.0.34").status, 204);
  // A version that does not parse answers 404, not 204.
  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/not-a-version").status, 404);
  // Only names of stored packages are served: never another file of the data directory.
  for (const std::string& name : std::vector<std::string>{
           "..%2Fpackage.sig", "..%2Frealtime-secret", "..%2F..%2Fetc%2Fpasswd", "%2Fetc%2Fpasswd",
           ".draft-x", "..", std::string(5000, 'a')}) {
    // Encoded slashes, parent-directory names, a name starting with .draft- and a 5000-character
    // name must each answer 404 without returning the package bytes.
    const auto refused = api.get("/desktop/packages/" + name);
    // Only the first 40 characters are printed, so the 5000-character name does not flood the
    // failure output.
    EXPECT_EQ(refused.status, 404) << name.substr(0, 40);
    EXPECT_EQ(refused.body.find("package bytes"), std::string::npos);
  }
  // The service still answers after all these requests.
  EXPECT_EQ(api.get("/health").status, 200);
  auto latest = api.get("/releases/latest");
  ASSERT_EQ(latest.status, 200);
  EXPECT_EQ(latest.json()["is_critical"], true);
  EXPECT_EQ(latest.json()["version"], "1.0.35");
}

TEST(ReleasesTest, EachKindOfInstallIsOfferedItsOwnPackage) {
  ServiceProcess service;
  Api api(service);
  const auto dir = service.data_dir();
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const auto executable = write("tovu", "executable bytes");
  const auto executable_sig = write("tovu.minisig", "executable signature\n");
  const auto deb =
      write("tovu.deb", "!<arch>\ndebian-binary   0           0     0     100644  4     ");
  const auto deb_sig = write("tovu.deb.minisig", "deb signature\n");
  const auto not_deb = write("not.deb", "#!/bin/sh\n");
  const auto add = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--data-dir", dir.string(), "release", "add"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_service_command(args, "");
  };
  // An executable-only release first: a Debian install is offered nothing from it.
  ASSERT_EQ(add({"1.0.35", "linux-x86_64", executable, executable_sig}), 0);
  EXPECT_EQ(add({"1.0.36", "linux-x86_64", executable, executable_sig, "--deb", not_deb, deb_sig}),
            2);
  const std::vector<std::string> deb_install = {"X-Tovu-Install-Kind: deb"};
  // With only the executable release stored, a Debian install is offered nothing and gets 204.
  EXPECT_EQ(api.get("/desktop/updates/linux-x86_64/1.0.34", "", deb_install).status, 204);

  ASSERT_EQ(add({"1.0.36", "linux-x86_64", executable, executable_sig, "--deb", deb, deb_sig,
                 "--notes", "Pacote"}),
            0);
  // Each case gives the install-kind header to send, the platform key expected in the answer, and
  // the start of the package bytes and signature it must offer.
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    const char* platform;
    const char* bytes_prefix;
    const char* signature;
  };
  for (const auto& c : std::vector<Case>{
           {"executable install",
            {"X-Tovu-Install-Kind: executable"},
            "linux-x86_64",
            "executable bytes",
            "executable signature"},
           {"install that does not say",
            {},
            "linux-x86_64",
            "executable bytes",
            "executable signature"},
           {"Debian install", deb_install, "linux-x86_64-deb", "!<arch>\ndebian-binary",
            "deb signature"},
       }) {
    SCOPED_TRACE(c.name);
    auto offered = api.get("/desktop/updates/linux-x86_64/1.0.34", "", c.headers);
    ASSERT_EQ(offered.status, 200) << offered.body;
    const auto release = offered.json();
    EXPECT_EQ(release["version"], "1.0.36");
    EXPECT_EQ(release["notes"], "Pacote");
    // Each answer holds exactly one platform, chosen by the X-Tovu-Install-Kind header:
    // linux-x86_64 for the executable, linux-x86_64-deb for the Debian package. A request with no
    // header gets the executable.
    ASSERT_EQ(release["platforms"].size(), 1u);
    const auto& package = release["platforms"][c.platform];
    EXPECT_EQ(package["signature"], c.signature);
    auto download = http_request("GET", package["url"].get<std::string>());
    EXPECT_EQ(download.status, 200);
    // Only the prefix is compared, since the Debian bytes are checked just as far as their archive
    // header.
    EXPECT_TRUE(download.body.starts_with(c.bytes_prefix)) << download.body;
  }
}

}  // namespace
}  // namespace tovu::testing
