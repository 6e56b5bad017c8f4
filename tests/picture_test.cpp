// The pictures of --svg as a user meets them: one beside every document
// written and none for a file that fails, well-formed, drawn by a real
// renderer where the document puts each node, holding the names as they
// are, saying which drawings could not be placed, and failing the file
// when they cannot be written, with the earlier document and picture left
// as they were.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/svg_elements.h"

namespace {

const std::string kCases = NEK2TRAVIX_CASES;
const std::string kExamples = NEK2TRAVIX_EXAMPLES;

// Colours the picture draws with, as RRGGBB.
const std::string kOutline = "1f4e8c";
const std::string kBackground = "ffffff";
const std::string kUnplaced = "#c62828";

std::string Place(int number, const std::string& name, int graphic, int x, int y,
                  int net = 0) {
  const std::string n = std::to_string(number);
  return "P {" + n + "\nx \"" + name + "\" 0 1 0 [0] 0\nM 0 I " + std::to_string(graphic) +
         " N " + std::to_string(net) + " " + std::to_string(x) + " " + std::to_string(y) +
         " -5 24 0 0\n}\n";
}

std::string Transition(int number, int graphic, int x, int y) {
  const std::string n = std::to_string(number);
  return "T {" + n + "\nx \"t" + n + "\" 0 0 [0] 0 0\nM 0 I " + std::to_string(graphic) +
         " N 0 " + std::to_string(x) + " " + std::to_string(y) + " -5 24 0 0 0\n}\n";
}

// An arc from the place's graphic to the transition's, both on net 0.
std::string Arc(int graphic, int source, int target, const std::string& points) {
  return "A {\nx 1 0 [0] 0 0\n0\nM 0 I " + std::to_string(graphic) + " N 0 P 1 I " +
         std::to_string(source) + " N 0 T 1 I " + std::to_string(target) + " N 0 0 -10 0 0 " +
         points + "\n}\n";
}

// The case nets and the examples that convert give a document and a
// picture, the others neither; the console lines are those of a run
// without --svg, and standard error too but for the one line on drawings
// not placed.
TEST(Picture, EveryDocumentWrittenHasAWellFormedPictureAndAFailedFileNone) {
  std::vector<std::string> inputs;
  for (const std::string& name : ListDirectory(kCases))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nek") == 0)
      inputs.push_back(kCases + "/" + name);
  for (const char* example : {"minimal.nek", "workshop.nek", "failures/not_v43.nek",
                              "failures/error_in_line.nek"})
    inputs.push_back(kExamples + "/" + example);
  size_t pictures = 0;
  for (const std::string& input : inputs) {
    const std::string name = input.substr(input.find_last_of('/') + 1);
    SCOPED_TRACE(name);
    TemporaryDirectory plain;
    TemporaryDirectory drawn;
    WriteFileBytes(plain / name, ReadFileBytes(input));
    WriteFileBytes(drawn / name, ReadFileBytes(input));
    const ProgramResult without = RunConverterProgram(plain.path(), {name});
    const ProgramResult with = RunConverterProgram(drawn.path(), {"--svg", name});
    EXPECT_EQ(with.standardOutput, without.standardOutput);
    EXPECT_EQ(with.exitStatus, without.exitStatus);
    std::string standardError;
    for (const std::string& line : Lines(with.standardError))
      if (line.find(" could not be placed") == std::string::npos) standardError += line + "\n";
    EXPECT_EQ(standardError, without.standardError);
    const bool written = FileExists(drawn / (name + ".tvnek"));
    EXPECT_EQ(written, FileExists(plain / (name + ".tvnek")));
    ASSERT_EQ(FileExists(drawn / (name + ".svg")), written);
    if (!written) continue;
    EXPECT_EQ(ReadFileBytes(drawn / (name + ".tvnek")), ReadFileBytes(plain / (name + ".tvnek")));
    ++pictures;
    const std::string picture = ReadFileBytes(drawn / (name + ".svg"));
    EXPECT_EQ(XmlWellFormednessError(picture), "");
    EXPECT_EQ(picture.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_FALSE(HoldsTemporaryFile(drawn.path()));
  }
  EXPECT_GE(pictures, 8u);
}

// rsvg-convert draws the picture of one place, one transition and an arc
// between them; the pixels on the circle and on the rectangle have the
// outline colour, where the picture puts the shapes of the document's
// positions, and a rectangle between them where nothing is drawn has the
// background's.
TEST(Picture, RendererDrawsTheNodesWhereTheDocumentPutsThem) {
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader + Place(1, "p", 10, 60, 60) +
                                       Transition(1, 20, 160, 60) + Arc(30, 10, 20, "1 110 60"));
  ASSERT_EQ(RunConverterProgram(work.path(), {"--svg", "net.nek"}).exitStatus, 0);
  const std::vector<SvgElement> elements = SvgElements(ReadFileBytes(work / "net.nek.svg"));
  const std::vector<SvgElement> circles = SvgElementsTagged(elements, "circle");
  ASSERT_EQ(circles.size(), 1u);
  const SvgElement& circle = circles[0];
  EXPECT_EQ(circle.Number("cx"), 60);
  EXPECT_EQ(circle.Number("cy"), 60);
  const std::vector<SvgElement> rectangles = SvgElementsTagged(elements, "rect");
  const SvgElement* rectangle = nullptr;
  for (const SvgElement& element : rectangles)
    if (element.translateX != 0 || element.translateY != 0) rectangle = &element;
  ASSERT_NE(rectangle, nullptr);
  EXPECT_EQ(rectangle->Number("x") + rectangle->Number("width") / 2, 160);
  EXPECT_EQ(rectangle->Number("y") + rectangle->Number("height") / 2, 60);

  const int dx = static_cast<int>(std::lround(circle.translateX));
  const int dy = static_cast<int>(std::lround(circle.translateY));
  const int radius = static_cast<int>(circle.Number("r"));
  const int top = static_cast<int>(rectangle->Number("y"));
  const int right = static_cast<int>(rectangle->Number("x") + rectangle->Number("width"));
  auto at = [&](int x, int y, const std::string& colour) {
    return std::to_string(x + dx) + "," + std::to_string(y + dy) + "=" + colour;
  };
  const std::string area = std::to_string(78 + dx) + "," + std::to_string(66 + dy) + "," +
                           std::to_string(100 + dx) + "," + std::to_string(80 + dy) + "=" +
                           kBackground;
  const std::string command =
      "cd '" + work.path() + "' && rsvg-convert net.nek.svg -o net.png && python3 '" +
      NEK2TRAVIX_PNG_COLOURS + "' net.png " + at(60, 60 - radius, kOutline) + " " +
      at(60 - radius, 60, kOutline) + " " + at(160, top, kOutline) + " " +
      at(right, 60, kOutline) + " " + area + " >report 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(work / "report");
  // The check itself tells the colours apart: the arc's line is not the
  // background.
  const std::string line = "python3 '" + std::string(NEK2TRAVIX_PNG_COLOURS) + "' '" +
                           (work / "net.png") + "' " + at(100, 60, kBackground) + " >/dev/null";
  EXPECT_NE(std::system(line.c_str()), 0);
}

TEST(Picture, NameIsTheSameTextInThePicture) {
  const std::string name = "a<b & c]]>d \xE4\xF6\xFC\xDF \xC9t\xE9 'r'>";
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader + Place(1, name, 10, 60, 60));
  ASSERT_EQ(RunConverterProgram(work.path(), {"--svg", "net.nek"}).exitStatus, 0);
  const std::string picture = ReadFileBytes(work / "net.nek.svg");
  ASSERT_EQ(XmlWellFormednessError(picture), "");
  std::vector<std::string> texts;
  for (const SvgElement& text : SvgElementsTagged(SvgElements(picture), "text"))
    texts.push_back(text.text);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), Latin1ToUtf8(name)), 1) << picture;
}

struct UnplacedCase {
  const char* what;
  std::string net;
  std::vector<std::string> captions;
};

const std::string kTo = " \xE2\x86\x92 ";

// The red captions of a picture's drawings not placed.
std::vector<std::string> UnplacedCaptions(const std::string& picture) {
  std::vector<std::string> captions;
  for (const SvgElement& text : SvgElementsTagged(SvgElements(picture), "text"))
    if (text.fill == kUnplaced && text.text != "not placed:") captions.push_back(text.text);
  return captions;
}

TEST(Picture, DrawingsThatCannotBePlacedAreShownCountedAndSaid) {
  const std::string nodes = Place(1, "p", 10, 60, 60) + Transition(1, 20, 160, 60);
  static const UnplacedCase kCases[] = {
      {"all placed", nodes + Arc(30, 10, 20, "1 110 60"), {}},
      {"an arc's target graphic missing", nodes + Arc(30, 10, 21, "1 110 60"),
       {"p" + kTo + "graphic 21"}},
      {"an arc's source graphic on another net", Place(1, "p", 10, 60, 60, 1) +
           Transition(1, 20, 160, 60) + Arc(30, 10, 20, "1 110 60"), {"p" + kTo + "t1"}},
      {"an arc's target id held by two graphics", nodes + Place(2, "q", 20, 60, 160) +
           Arc(30, 10, 20, "1 110 60"), {"p" + kTo + "graphic 20"}},
      {"a point without its y", nodes + Arc(30, 10, 20, "2 110 60 120"), {"p" + kTo + "t1"}},
      {"a node without a position, and the arc to it",
       nodes + "P {2\nx \"q\" 0 1 0 [0] 0\nM 0 I 11 N 0 1-2 60 -5 24 0 0\n}\n" +
           Arc(30, 11, 20, "1 110 60"), {"q", "q" + kTo + "t1"}},
      {"two places of one name", nodes + Place(2, "p", 11, 60, 160) +
           Arc(30, 11, 20, "1 1-1 60"), {"p (ID 2)" + kTo + "t1"}},
      {"three at once", nodes + Arc(30, 10, 21, "1 110 60") + Arc(31, 12, 20, "1 110 60") +
           Arc(32, 10, 20, "1 1-1 60"),
       {"p" + kTo + "graphic 21", "graphic 12" + kTo + "t1", "p" + kTo + "t1"}},
  };
  for (const UnplacedCase& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.nek", kNetHeader + row.net);
    const ProgramResult result = RunConverterProgram(work.path(), {"--svg", "net.nek"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "'net.nek' -> 'net.nek.tvnek'\n");
    const size_t unplaced = row.captions.size();
    const std::string said =
        unplaced == 0 ? ""
        : "nek2travix: net.nek: " + std::to_string(unplaced) +
              (unplaced == 1 ? " drawing" : " drawings") + " could not be placed\n";
    EXPECT_EQ(result.standardError, said);
    const std::string picture = ReadFileBytes(work / "net.nek.svg");
    EXPECT_EQ(XmlWellFormednessError(picture), "");
    EXPECT_EQ(UnplacedCaptions(picture), row.captions) << picture;
  }
}

// Workers send the count with the file's outcome, and their lines are
// those of one process.
TEST(Picture, WorkersSayTheDrawingsNotPlacedAsOneProcessDoes) {
  TemporaryDirectory work;
  const std::string nodes = Place(1, "p", 10, 60, 60) + Transition(1, 20, 160, 60);
  WriteFileBytes(work / "a.nek", kNetHeader + nodes + Arc(30, 10, 21, "1 110 60"));
  WriteFileBytes(work / "b.nek", kNetHeader + nodes + Arc(30, 10, 20, "1 110 60"));
  WriteFileBytes(work / "c.nek", kNetHeader + nodes + Arc(30, 11, 21, "1 1-1 60"));
  const ProgramResult serial =
      RunConverterProgram(work.path(), {"--svg", "a.nek", "b.nek", "c.nek"});
  EXPECT_EQ(serial.standardError,
            "nek2travix: a.nek: 1 drawing could not be placed\n"
            "nek2travix: c.nek: 1 drawing could not be placed\n");
  const ProgramResult jobs =
      RunConverterProgram(work.path(), {"--svg", "-j", "3", "a.nek", "b.nek", "c.nek"});
  EXPECT_EQ(jobs.standardError, serial.standardError);
  EXPECT_EQ(jobs.standardOutput, serial.standardOutput);
  EXPECT_EQ(jobs.exitStatus, 0);
}

// A picture that cannot be written fails its file: the document is not
// replaced either, and the earlier document and picture stay as they
// were, in one process and in a worker.
TEST(Picture, PictureThatCannotBeWrittenFailsTheFileAndKeepsTheEarlierFiles) {
  for (const bool workers : {false, true}) {
    SCOPED_TRACE(workers ? "with -j 2" : "in one process");
    TemporaryDirectory work;
    WriteFileBytes(work / "net.nek", kNetHeader + Place(1, "p", 10, 60, 60));
    WriteFileBytes(work / "other.nek", kNetHeader + Place(1, "p", 10, 60, 60));
    WriteFileBytes(work / "net.nek.tvnek", "earlier document\n");
    ASSERT_EQ(mkdir((work / "net.nek.svg").c_str(), 0755), 0);
    WriteFileBytes(work / "net.nek.svg/kept", "earlier picture\n");
    std::vector<std::string> arguments = {"--svg", "net.nek", "other.nek"};
    if (workers) arguments.insert(arguments.begin(), {"-j", "2"});
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput,
              "'net.nek' Unable to write 'net.nek.tvnek'!\n'other.nek' -> 'other.nek.tvnek'\n");
    EXPECT_EQ(result.standardError, "nek2travix: net.nek.svg: Is a directory\n");
    EXPECT_EQ(ReadFileBytes(work / "net.nek.tvnek"), "earlier document\n");
    EXPECT_EQ(ReadFileBytes(work / "net.nek.svg/kept"), "earlier picture\n");
    EXPECT_EQ(ListDirectory(work.path()),
              (std::vector<std::string>{"net.nek", "net.nek.svg", "net.nek.tvnek", "other.nek",
                                        "other.nek.svg", "other.nek.tvnek"}));
  }
}

TEST(Picture, FileThatFailsWritesNoPictureAndLeavesTheEarlierOne) {
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader + "P {1\nx broken\n}\n");
  WriteFileBytes(work / "net.nek.svg", "earlier picture\n");
  const ProgramResult result = RunConverterProgram(work.path(), {"--svg", "net.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "'net.nek' error in line 3.\n");
  EXPECT_EQ(ReadFileBytes(work / "net.nek.svg"), "earlier picture\n");
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"net.nek", "net.nek.svg"}));
}

TEST(Picture, WithoutTheOptionNoPictureIsWrittenOrTouched) {
  TemporaryDirectory work;
  WriteFileBytes(work / "a.nek", kNetHeader + Place(1, "p", 10, 60, 60));
  WriteFileBytes(work / "b.nek", kNetHeader + Place(1, "p", 10, 60, 60));
  WriteFileBytes(work / "a.nek.svg", "earlier picture\n");
  ASSERT_EQ(RunConverterProgram(work.path(), {"a.nek", "b.nek"}).exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(work / "a.nek.svg"), "earlier picture\n");
  EXPECT_FALSE(FileExists(work / "b.nek.svg"));
}

// A picture is no more allowed to replace an input of the batch than a
// document is.
TEST(Picture, PictureNeverReplacesAnInputFile) {
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader + Place(1, "p", 10, 60, 60));
  WriteFileBytes(work / "net.nek.svg", "not a net\n");
  const ProgramResult result =
      RunConverterProgram(work.path(), {"--svg", "net.nek", "net.nek.svg"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "'net.nek' Unable to write 'net.nek.tvnek'!\n'net.nek.svg' No V4.3 nek file!\n");
  EXPECT_EQ(result.standardError.rfind("nek2travix: net.nek.svg: would replace an input file\n", 0),
            0u);
  EXPECT_EQ(ReadFileBytes(work / "net.nek.svg"), "not a net\n");
  EXPECT_FALSE(FileExists(work / "net.nek.tvnek"));
}

// The width and height of a PNG file, from its header; 0 for bytes that
// are no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto word = [&png](size_t at) {
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(png[i]);
    return value;
  };
  return {word(16), word(20)};
}

// The picture of a seeded net of 2,000 places, whose drawing is more than
// 130,000 units tall, renders whole at its natural size, which is no more
// than 4,096 pixels on either side and keeps the drawing's aspect.
TEST(Picture, PictureOfALargeNetRendersAtItsNaturalSize) {
  TemporaryDirectory work;
  const std::string generate = "python3 '" + std::string(NEK2TRAVIX_BENCH) +
                               "/generate_net.py' --nodes 2000 '" + (work / "net.nek") + "'";
  ASSERT_EQ(std::system(generate.c_str()), 0) << generate;
  ASSERT_EQ(RunConverterProgram(work.path(), {"--svg", "net.nek"}).exitStatus, 0);
  const std::vector<SvgElement> elements = SvgElements(ReadFileBytes(work / "net.nek.svg"));
  ASSERT_FALSE(elements.empty());
  double viewWidth = 0;
  double viewHeight = 0;
  ASSERT_EQ(std::sscanf(elements[0].attributes.at("viewBox").c_str(), "0 0 %lf %lf", &viewWidth,
                        &viewHeight),
            2);
  EXPECT_GT(viewHeight, 32767) << "the renderer's limit, which the net should pass";
  const std::string render = "cd '" + work.path() +
                             "' && rsvg-convert net.nek.svg -o net.png >report 2>&1";
  ASSERT_EQ(std::system(render.c_str()), 0) << ReadFileBytes(work / "report");
  const auto [width, height] = PngSize(ReadFileBytes(work / "net.png"));
  EXPECT_EQ(width, elements[0].Number("width"));
  EXPECT_EQ(height, elements[0].Number("height"));
  EXPECT_EQ(std::max(width, height), 4096u);
  const double scale = 4096 / std::max(viewWidth, viewHeight);
  EXPECT_NEAR(width, viewWidth * scale, 0.5);
  EXPECT_NEAR(height, viewHeight * scale, 0.5);
}

// The README shows docs/workshop.nek.svg, which must be what the program
// draws of examples/workshop.nek today.
TEST(Picture, KeptPictureOfTheWorkshopIsWhatTheProgramDraws) {
  TemporaryDirectory work;
  WriteFileBytes(work / "workshop.nek", ReadFileBytes(kExamples + "/workshop.nek"));
  ASSERT_EQ(RunConverterProgram(work.path(), {"--svg", "workshop.nek"}).exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(work / "workshop.nek.svg"),
            ReadFileBytes(std::string(NEK2TRAVIX_DOCS) + "/workshop.nek.svg"))
      << "regenerate docs/workshop.nek.svg with: nek2travix --svg examples/workshop.nek";
}

}  // namespace
