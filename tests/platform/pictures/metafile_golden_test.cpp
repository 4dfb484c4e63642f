// Whole pictures converted to BMP as `artvane --convert` converts them, checked against the
// SHA-256 of the files the player wrote before its device context was shared with the EMF
// player (made with `artvane --convert FILE; sha256sum FILE.bmp`). A change to a digest is a
// change to a picture: look at both BMPs before replacing one.
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile.h"
#include "tests/support/test_data.h"

#include <QCryptographicHash>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string ConvertedDigest(const std::filesystem::path& path)
{
    const auto data = ReadAll(path);
    TMetafile mf;
    mf.LoadFromData(data, path.filename().string());
    TBitmap bitmap;
    bitmap.SetWidth(mf.Width());
    bitmap.SetHeight(mf.Height());
    mf.Draw(bitmap.Canvas(), Rect(0, 0, mf.Width(), mf.Height()));
    bitmap.ReleaseCanvas();
    const auto bmp = EncodeBmp24(bitmap.Image());
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())),
        QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

struct Golden {
    const char* file; // below tests/data, or examples/ when it starts so
    const char* sha256;
};

constexpr Golden kGolden[] = {
    { "wmf/2doorvan.wmf", "208ecd4f416ad5e741ecec2d9226f10ed7776921379cd6b742ff14136e3e9a85" },
    { "wmf/Eg.wmf", "b14fada84bf0601bbbe0a3a72494007f76290c09239578643c338272fd3a7ab1" },
    { "wmf/anim0002.wmf", "f665721cb0b8162903a138320ab8a4e459dfc40a1cf77647bd3596a71707d844" },
    { "wmf/ant.wmf", "d36b038f894b27975e537a734e53ef11df4979c617e333c877d2f865279a3056" },
    { "wmf/arrow01.wmf", "0e5e39170d904eb6d20177d5e09dc01b437ab81350d58fbfaf9445dab5bd7269" },
    { "wmf/cell.wmf", "9793c2fddb25ef2471b5eb000f2c9a46f53892d71ae7a95f51ad35485072e9b7" },
    { "wmf/fjftest.wmf", "1ca90a086d168ab3045cfcc4fe9e039c566392b082efaacf27b4cf136f5ace8b" },
    { "wmf/formula1.wmf", "1c225742bdcf42a96f36f4bb52a244235ce6bfd4eba378929c276debd66fcddd" },
    { "wmf/formula2.wmf", "2aa3e13d57f5e0977b80a5a17738fa81698a5f262395b591ca7094bf5c063f05" },
    { "wmf/formula3.wmf", "0f41198d89a5a73749db2891d804cafc4db5ad80409048ab4db37ca412c7a3cf" },
    { "wmf/formula4.wmf", "cf94914f95d87550a17af05f5d05af9354910b2ae70bcd7b4e939d9f82dd2cd7" },
    { "wmf/fulltest.wmf", "9cd20ed11ad099e19bb1706299b3a11ada95a5b0186556590ff534162d176449" },
    { "wmf/libgdiplus_test.wmf",
        "81dd84b843dc9b63ccfa5a0f6cbc94cd3df7c4b989fee5c4bbcd5ca58018a9e7" },
    { "wmf/p0000001.wmf", "9fd758d694e7e5656fc3b9c12c6b9ee59f4a1c8143055d75b7066abb37fd38e1" },
    { "wmf/p0000016.wmf", "15f901ed29cbf54f46c660808edb696e7accd159e34a0bbe20dff6e5fc71faa0" },
    { "wmf/poi_60677.wmf", "bad867a984fcc712f5395371c72fdc4ec5b0b46d5053b40e67b7adccfffb6966" },
    { "wmf/poi_64716_image1.wmf",
        "d96da945ddca76a4f91b5d240ef7be005e27cfcd483f079b4f77a9f0192ee6b4" },
    { "wmf/poi_64716_image2.wmf",
        "59cb8b1d271eb9a22d44c6a0d806db92bd7eac67c228c6df8696c77ee5a22db5" },
    { "wmf/poi_64716_image3.wmf",
        "7ac09aca8ca1a72ea1d93aaf3238b73f6ccda25dcf0ff3dbe9f9eb8940f96d7d" },
    { "wmf/poi_empty-polygon-close.wmf",
        "45de1e5aabca35bd080d1a03413e3829326357ff0f8d66c75369c74ec1b6947c" },
    { "wmf/poi_santa.wmf", "766d35944e7d391b929a21f7f07bd69a6d8fdaa7465a1af9fb6b5d709ede972c" },
    { "wmf/poi_testException2.doc-2.wmf",
        "ebbc40ce27929e79b733b74805ab212b19667227e1170cc6409882dec88e92f3" },
    { "wmf/sample.wmf", "e66a3534a059dd99048d61659c08071c6e6e67b8a94e517a88f910931430810a" },
    { "wmf/sample2.wmf", "3aad95141ff1b1456984dc588c42a33cda6d268e1825f914858c0525cd37de0e" },
    { "wmf/text.wmf", "169a9f5a66590a42a5fdf51b79b1deb983bd02e2d07b740bf74f1d6791925a8f" },
    { "examples/house.wmf", "6e2596881a03b10484cbc09bfedc8752c3f58cc814efc9359ab6ebebd08ed103" },
    { "examples/shapes.wmf", "1b65571c953b5eb6714a84db143cf020bb960f2d5cdcc447994f1e50e2d00f03" },
    { "examples/sunset.wmf", "410d2f30b569f97bf404d1a8cefd413201157999adf5eebe6f2f61e74e7e71de" },
    { "examples/wave.wmf", "081cd47de42872b27bcf004df3aa5bee9898106a26700c48b7390401589c299d" },
};

std::filesystem::path GoldenPath(const std::string& file)
{
    const std::string examples = "examples/";
    if (file.starts_with(examples))
        return TestDataDir() / ".." / ".." / "examples" / "clipart" / file.substr(examples.size());
    return TestDataPath(file);
}

} // namespace

TEST(MetafileGolden, EveryPictureConvertsToTheSameBitmap)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.file);
        const auto path = GoldenPath(g.file);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(ConvertedDigest(path), g.sha256);
    }
}

TEST(MetafileGolden, ACutShortFileIsRefused)
{
    const auto data = ReadAll(TestDataPath("wmf/poi_61338.wmf"));
    TMetafile mf;
    EXPECT_THROW(mf.LoadFromData(data, "poi_61338.wmf"), EInvalidGraphic);
}
