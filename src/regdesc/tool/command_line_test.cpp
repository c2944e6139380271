/*
 * Checks how command-line words become a CommandLine and which error text a refused line gives.
 * Most tests go through the local parse helper, which puts a program name in front and builds an
 * argv, while the export and import test calls parseCommandWords with the words and the program
 * name apart. Accepted lines are judged by the fields they fill, refused ones by the false result
 * and the exact text of the error. Most tests are tables whose rows run under SCOPED_TRACE, so a
 * failure names its row. A last kind of table covers defaultDetectorRadius, which is called
 * without parsing anything.
 */
#include <regdesc/tool/command_line.h>

#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/detectors/detector_settings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regdesc {
namespace {

// Parses words given after the program name.
bool parse(std::vector<std::string> words, CommandLine& line, std::string& error) {
  // The vector is a by-value copy, so the caller's words stay unchanged. The insertion must come
  // before the pointers are collected, because it moves the strings and can reallocate the vector.
  words.insert(words.begin(), "regdesc");
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must therefore stay alive and unmodified
  // until parseCommandLine returns.
  for (std::string& word : words) argv.push_back(word.data());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

TEST(ParseCommandLine, ClassicFormKeepsItsFourWords) {
  struct Case { const char* name; std::vector<std::string> words; int angleMode; };
  // The first word is read as a number even when it starts with a single dash, so "-1" is angle
  // mode -1 and not an option. "abc" has no digits and gives 0 instead of an error.
  const Case cases[] = {
      {"plain", {"2", "img.png", "reg.txt", "out.sift"}, 2},
      {"negative_mode", {"-1", "img.png", "reg.txt", "out.sift"}, -1},
      {"text_mode_is_zero", {"abc", "img.png", "reg.txt", "out.sift"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse(c.words, line, error)) << error;
    EXPECT_EQ(line.command, Command::describe);
    EXPECT_EQ(line.angleMode, c.angleMode);
    EXPECT_EQ(line.image, "img.png");
    EXPECT_EQ(line.regions, "reg.txt");
    EXPECT_EQ(line.output, "out.sift");
    // An empty descriptor name is how a line without --descriptor is told apart from one that
    // names a descriptor.
    EXPECT_TRUE(line.descriptor.empty());
  }
}

TEST(ParseCommandLine, TooFewWordsAskForTheUsageWithoutAReason) {
  // Zero words leaves just the program name; three is one short of the four that the classic form
  // needs.
  for (int count = 0; count <= 3; ++count) {
    SCOPED_TRACE(count);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(std::vector<std::string>(count, "1"), line, error));
    // False with an empty error is a result of its own: it asks for the usage text. A refusal with
    // a reason fills the string, so a message here would change what the user sees.
    EXPECT_TRUE(error.empty()) << error;
  }
}

TEST(ParseCommandLine, HelpIsACommand) {
  CommandLine line;
  std::string error;
  // Help counts as a successful parse, so the caller has to look at the command and not just at
  // the result.
  ASSERT_TRUE(parse({"--help"}, line, error));
  EXPECT_EQ(line.command, Command::help);
}

TEST(ParseCommandLine, OptionsBeforeTheAngleMode) {
  CommandLine line;
  std::string error;
  // Mixes the two spellings of an option, value as the next word and value after "=". The sift
  // descriptor is needed here because --factor is refused without a descriptor of the region
  // pipeline.
  ASSERT_TRUE(parse({"--factor", "2.5", "--threads=3", "--descriptor", "sift", "0", "a", "b", "c"},
                    line, error))
      << error;
  // Exact comparison is sound because 2.5 has an exact float representation, as do the other
  // fractional values used in these tests.
  EXPECT_EQ(line.factor, 2.5f);
  EXPECT_EQ(line.threads, 3);
  EXPECT_EQ(line.angleMode, 0);
  EXPECT_EQ(line.output, "c");
}

TEST(ParseCommandLine, ColourDescriptorNames) {
  for (const char* name : {"color-sift", "color-hist", "clbp"}) {
    SCOPED_TRACE(name);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--descriptor", name, "2", "a", "b", "c"}, line, error)) << error;
    EXPECT_EQ(line.descriptor, name);
    EXPECT_LT(line.maxScale, 0.0f);  // no limit unless asked for
    EXPECT_EQ(line.angleMode, 2);
  }
  CommandLine line;
  std::string error;
  // --max-scale stands before the descriptor it depends on. The pairing with clbp therefore has to
  // be judged after the options are read, not at the moment --max-scale is met.
  ASSERT_TRUE(parse({"--max-scale=12.5", "--descriptor", "clbp", "0", "a", "b", "c"}, line, error))
      << error;
  EXPECT_EQ(line.maxScale, 12.5f);
}

TEST(ParseCommandLine, BatchTakesAListAndTheSharedOptions) {
  CommandLine line;
  std::string error;
  // --threads is given before --batch and must still reach the line, and no angle mode or file
  // words are needed beside the list.
  ASSERT_TRUE(parse({"--threads", "2", "--batch", "jobs.txt"}, line, error)) << error;
  EXPECT_EQ(line.command, Command::batch);
  EXPECT_EQ(line.batchList, "jobs.txt");
  EXPECT_EQ(line.threads, 2);
  // The same CommandLine is parsed into again, so the new list name must replace "jobs.txt". This
  // also covers the "=" spelling of --batch.
  ASSERT_TRUE(parse({"--batch=other.txt"}, line, error)) << error;
  EXPECT_EQ(line.batchList, "other.txt");
}

// Every name of the registry is accepted; --factor only with the region pipeline's names,
// in either order before the angle mode.
TEST(ParseCommandLine, EveryListedDescriptorNameIsAccepted) {
  // Without this guard an empty list of names could let the test pass with its loop checking
  // nothing.
  ASSERT_FALSE(descriptorNames().empty());
  for (const DescriptorInfo& entry : descriptorRegistry()) {
    const std::string name(entry.name);
    SCOPED_TRACE(name);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({"--descriptor", name, "1", "a", "b", "c"}, line, error)) << error;
    EXPECT_EQ(line.descriptor, name);
    // The road stored in the registry decides the expected outcome, so a newly registered
    // descriptor is tested without editing this test.
    const bool pipeline = entry.road == DescriptorRoad::pipeline;
    CommandLine withFactor;
    // The result itself is compared with pipeline: --factor must be accepted for names on that
    // road and refused for the others.
    EXPECT_EQ(parse({"--descriptor", name, "--factor", "2", "1", "a", "b", "c"}, withFactor, error),
              pipeline);
    // The reversed order gets a fresh CommandLine, so nothing left from the previous parse can
    // make the checks below pass.
    CommandLine swapped;
    EXPECT_EQ(parse({"--factor", "2", "--descriptor", name, "1", "a", "b", "c"}, swapped, error),
              pipeline);
    if (pipeline) {
      EXPECT_EQ(swapped.descriptor, name);
      EXPECT_EQ(swapped.factor, 2.0f);
    } else {
      // The error string is shared by the three parses, so this reads the message of the last one,
      // where --factor came first.
      EXPECT_EQ(error, "--factor needs a --descriptor of the region pipeline");
    }
  }
}

TEST(ParseCommandLine, BadOptionsGiveOneReason) {
  struct Case { const char* name; std::vector<std::string> words; const char* error; };
  // Rows fall into groups: malformed options, bad values, wrong numbers of words, and options that
  // do not fit together. "nan" needs its own row because comparisons such as nan <= 0 are false,
  // so a plain range test would let it through. "2x" shows that a number must use up its whole
  // word. Three file and mode words after an option give a reason, whereas the same shortage
  // without options gives an empty error.
  const Case cases[] = {
      {"unknown", {"--colour", "0", "a", "b", "c"}, "unknown option --colour"},
      {"no_value_at_end", {"--factor"}, "missing value for --factor"},
      {"factor_not_number", {"--factor", "x", "0", "a", "b", "c"}, "invalid value for --factor: x"},
      {"factor_zero", {"--factor", "0", "0", "a", "b", "c"}, "invalid value for --factor: 0"},
      {"factor_nan", {"--factor", "nan", "0", "a", "b", "c"}, "invalid value for --factor: nan"},
      {"threads_negative", {"--threads", "-2", "0", "a", "b", "c"}, "invalid value for --threads: -2"},
      {"threads_trailing", {"--threads", "2x", "0", "a", "b", "c"}, "invalid value for --threads: 2x"},
      {"too_few_after_options", {"--factor", "2", "0", "a", "b"},
       "expected ANGLE_MODE IMAGE REGIONS OUTPUT besides the options"},
      {"option_after_output", {"2", "a", "b", "c", "--angles"}, "missing value for --angles"},
      {"unknown_option_after_output", {"2", "a", "b", "c", "--colour"}, "unknown option --colour"},
      {"extra_after_options", {"--factor", "2", "0", "a", "b", "c", "d"}, "unexpected argument d"},
      {"extra_in_classic_form", {"1", "img.png", "reg.txt", "out.sift", "more"},
       "unexpected argument more"},
      {"factor_without_descriptor", {"--factor", "2", "0", "a", "b", "c"},
       "--factor needs a --descriptor of the region pipeline"},
      {"factor_with_colour_descriptor", {"--factor", "2", "--descriptor", "color-sift", "0", "a", "b", "c"},
       "--factor needs a --descriptor of the region pipeline"},
      {"angles_with_batch", {"--angles", "x", "--batch", "jobs.txt"},
       "--angles belongs on the job lines of a batch"},
      {"max_scale_zero", {"--descriptor", "clbp", "--max-scale", "0", "0", "a", "b", "c"},
       "invalid value for --max-scale: 0"},
      {"max_scale_inf", {"--descriptor", "clbp", "--max-scale", "inf", "0", "a", "b", "c"},
       "invalid value for --max-scale: inf"},
      {"max_scale_without_clbp", {"--max-scale", "4", "0", "a", "b", "c"},
       "--max-scale needs --descriptor clbp"},
      {"max_scale_other_descriptor", {"--max-scale", "4", "--descriptor", "color-hist", "0", "a", "b", "c"},
       "--max-scale needs --descriptor clbp"},
      {"root_of_esift", {"--root", "--descriptor", "esift", "0", "a", "b", "c"},
       "--root needs the classic road or --descriptor sift"},
      {"root_of_colour_sift", {"--descriptor", "color-sift", "--root", "0", "a", "b", "c"},
       "--root needs the classic road or --descriptor sift"},
      {"root_with_batch", {"--root", "--batch", "jobs.txt"}, "--root belongs on the job lines of a batch"},
      {"batch_without_list", {"--batch"}, "missing value for --batch"},
      {"batch_with_job_words", {"--batch", "jobs.txt", "0", "a", "b", "c"},
       "unexpected argument 0 after --batch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(c.words, line, error));
    // The whole string is compared, so a second reason appended to the first would fail too.
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseCommandLine, UnknownNamesListTheKnownOnes) {
  CommandLine line;
  std::string error;
  EXPECT_FALSE(parse({"--descriptor", "nope", "0", "a", "b", "c"}, line, error));
  // The expected list is built from the registry, which keeps this check valid when a descriptor
  // is added or renamed.
  EXPECT_EQ(error, "unknown descriptor nope (known: " + joinedNames(descriptorNames()) + ")");
  EXPECT_FALSE(parse({"detect", "--detector", "surf", "a", "b"}, line, error));
  EXPECT_EQ(error, "unknown detector surf (known: " + joinedNames(allDetectorNames()) + ")");
  // The comparison above uses joinedNames on its expected side and would not notice a change in
  // how names are joined. This literal pins it: commas between names, "and" without a comma before
  // the last, and dense and mser at the end.
  EXPECT_NE(error.find(", dense and mser)"), std::string::npos) << error;
}

// One rule for every command: a word starting with "--" is an option wherever it stands,
// the shared options may come before the command's word, and "--" ends the options.
TEST(ParseCommandLine, OptionsMayStandAnywhere) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    Command command;
    std::string image, output;
    int threads;
  };
  // A threads value of 0 in a row means that the option was not given. For detect and edges the
  // second file word lands in output, while evaluate leaves output empty because its --out goes to
  // outFolder. In the last row "--" turns the following words into file names although they begin
  // with two dashes.
  const Case cases[] = {
      {"classic_option_last", {"2", "img.png", "r.txt", "out", "--threads", "3"}, Command::describe,
       "img.png", "out", 3},
      {"classic_option_between", {"2", "img.png", "--threads=2", "r.txt", "out"}, Command::describe,
       "img.png", "out", 2},
      {"detect_option_last", {"detect", "img.png", "r.txt", "--threads", "4"}, Command::detect, "img.png",
       "r.txt", 4},
      {"shared_before_command", {"--threads", "1", "detect", "img.png", "r.txt"}, Command::detect,
       "img.png", "r.txt", 1},
      {"quiet_before_command", {"--quiet", "--max-pixels=100", "edges", "img.png", "e.txt"}, Command::edges,
       "img.png", "e.txt", 0},
      {"evaluate_out_last",
       {"evaluate", "--homography", "h", "i1", "r1", "i2", "r2", "--out", "dir"}, Command::evaluate, "i1",
       "", 0},
      {"file_names_after_end_of_options", {"detect", "--", "--img.png", "--r.txt"}, Command::detect,
       "--img.png", "--r.txt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse(c.words, line, error)) << error;
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.image, c.image);
    EXPECT_EQ(line.output, c.output);
    EXPECT_EQ(line.threads, c.threads);
  }
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parse({"--quiet", "detect", "img.png", "r.txt"}, line, error)) << error;
  EXPECT_TRUE(line.quiet);
  // Evaluate takes image and region file in pairs, i1 r1 i2 r2, so the fourth file word belongs to
  // the second image. The --out after them must not be taken for a fifth.
  ASSERT_TRUE(parse({"evaluate", "--homography", "h", "i1", "r1", "i2", "r2", "--out", "dir"}, line, error));
  EXPECT_EQ(line.outFolder, "dir");
  EXPECT_EQ(line.regions2, "r2");
}

// A detector setting is refused where the chosen detector would ignore it, in detect and
// in the one-step form alike; where it applies, the one-step form takes it too.
TEST(ParseCommandLine, DetectorSettingsOnlyWhereTheyApply) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* error;  // empty: accepted
  };
  // Rows beginning with "detect" use the command; the others use the one-step form with an angle
  // mode and three file words, mostly with "-" in the place of the region file. The hessian-affine
  // row names no detector, so its message also shows which one detect falls back to.
  const Case cases[] = {
      {"mser_in_one_step", {"--detector", "mser", "--delta", "3", "--min-area", "30", "1", "i", "-", "o"}, ""},
      {"mser_file_in_one_step", {"--detector", "mser", "--mser-file", "m.txt", "1", "i", "-", "o"}, ""},
      {"dense_in_one_step", {"--detector", "dense", "--step", "4", "--scales", "2,3", "1", "i", "-", "o"}, ""},
      {"step_with_hessian", {"detect", "--step", "4", "i", "o"},
       "--step does not apply to --detector hessian-affine (only to dense)"},
      {"scales_with_dog_one_step", {"--detector", "dog", "--scales", "2", "1", "i", "-", "o"},
       "--scales does not apply to --detector dog (only to dense)"},
      {"delta_with_dense", {"detect", "--detector", "dense", "--delta", "3", "i", "o"},
       "--delta does not apply to --detector dense (only to mser)"},
      {"upsample_with_mser", {"detect", "--detector", "mser", "--upsample", "i", "o"},
       "--upsample does not apply to --detector mser (only to hessian-affine, harris-affine, "
       "harris-hessian, hessian-laplace, harris-laplace and dog)"},
      {"mser_option_without_detector", {"--delta", "3", "1", "i", "r", "o"},
       "detector options need --detector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    const bool parsed = parse(c.words, line, error);
    // The expected verdict follows from the row's error text: an empty text means the line must be
    // accepted, and the next check then requires the error to stay empty.
    EXPECT_EQ(parsed, std::string(c.error).empty()) << error;
    EXPECT_EQ(error, c.error);
  }
  CommandLine line;
  std::string error;
  // The accepted rows above do not look at values, so this parse confirms that the number given to
  // --delta reaches the mser settings.
  ASSERT_TRUE(parse({"--detector", "mser", "--delta", "3", "1", "i", "-", "o"}, line, error));
  EXPECT_EQ(line.mser.delta, 3);
}

TEST(ParseCommandLine, EdgesCommandWithOptionsAndDefaults) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parse({"edges", "img.png", "out.txt"}, line, error)) << error;
  EXPECT_EQ(line.command, Command::edges);
  // Comparing with the named constants checks that the defaults are applied without fixing their
  // values here.
  EXPECT_EQ(line.edgesLow, default_edges_low);
  EXPECT_EQ(line.edgesHigh, default_edges_high);
  EXPECT_EQ(line.edgesScale, default_edges_scale);
  EXPECT_TRUE(line.edgesPicture.empty());
  EXPECT_EQ(line.image, "img.png");
  EXPECT_EQ(line.output, "out.txt");

  // Here "edges" is the command while "--edges" is an option that takes a picture's file name, and
  // the two must not be confused.
  ASSERT_TRUE(parse({"edges", "--low", "2.5", "--high=7", "--scale", "1.5", "--edges", "e.png",
                     "img.png", "out.txt"},
                    line, error))
      << error;
  EXPECT_EQ(line.edgesLow, 2.5f);
  EXPECT_EQ(line.edgesHigh, 7.0f);
  EXPECT_EQ(line.edgesScale, 1.5f);
  EXPECT_EQ(line.edgesPicture, "e.png");
  // Zero is a valid threshold and the two may be equal, since the rule is that low must not exceed
  // high. The line still holds 7 from the previous parse, so reading 0 also shows that the old
  // value was replaced.
  ASSERT_TRUE(parse({"edges", "--low", "0", "--high", "0", "a", "b"}, line, error)) << error;
  EXPECT_EQ(line.edgesHigh, 0.0f);
}

TEST(ParseCommandLine, OnlyTheExactWordEdgesSelectsTheCommand) {
  // These near misses differ by case, by an added character and by a missing one, so folding case
  // or matching prefixes would be caught. Taken as an angle mode, they have no digits and give 0.
  for (const char* word : {"Edges", "edges2", "edge"}) {
    SCOPED_TRACE(word);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse({word, "img.png", "reg.txt", "out.sift"}, line, error)) << error;
    EXPECT_EQ(line.command, Command::describe);
    EXPECT_EQ(line.angleMode, 0);
  }
}

TEST(ParseCommandLine, BadEdgesWordsGiveOneReason) {
  struct Case { const char* name; std::vector<std::string> words; const char* error; };
  // With --low 100 alone the line is refused, so the order check must run against the default high
  // threshold as well as a given one. --factor is unknown here although describing accepts it,
  // because the options depend on the command.
  const Case cases[] = {
      {"low_not_number", {"edges", "--low", "x", "a", "b"}, "invalid value for --low: x"},
      {"high_negative", {"edges", "--high", "-1", "a", "b"}, "invalid value for --high: -1"},
      {"low_above_high", {"edges", "--low", "9", "--high", "3", "a", "b"},
       "--low must not exceed --high"},
      {"low_above_default_high", {"edges", "--low", "100", "a", "b"},
       "--low must not exceed --high"},
      {"scale_zero", {"edges", "--scale", "0", "a", "b"}, "invalid value for --scale: 0"},
      {"scale_inf", {"edges", "--scale", "inf", "a", "b"}, "invalid value for --scale: inf"},
      {"empty_picture", {"edges", "--edges", "", "a", "b"},
       "invalid value for --edges: an empty file name"},
      {"unknown", {"edges", "--factor", "2", "a", "b"}, "unknown option --factor"},
      {"missing_value", {"edges", "--low"}, "missing value for --low"},
      {"one_positional", {"edges", "a"}, "expected IMAGE OUTPUT besides the edges options"},
      {"nothing", {"edges"}, "expected IMAGE OUTPUT besides the edges options"},
      {"three_positional", {"edges", "a", "b", "c"}, "unexpected argument c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(c.words, line, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseCommandLine, SegmentsCommand) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    float threshold;
    int minSize;
    const char* labels;
  };
  // Zero is accepted for both the threshold and the minimum size, unlike --factor and the edges
  // --scale, which refuse it. An empty labels entry means that no label picture was asked for.
  const Case cases[] = {
      {"defaults", {"segments", "img.png", "out.txt"}, default_segment_threshold,
       default_segment_min_size, ""},
      {"all_options", {"segments", "--threshold", "750.5", "--min-size=40", "--labels", "l.png", "img.png", "out.txt"},
       750.5f, 40, "l.png"},
      {"zero_threshold_and_size", {"segments", "--threshold=0", "--min-size", "0", "img.png", "out.txt"}, 0.0f, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse(c.words, line, error)) << error;
    EXPECT_EQ(line.command, Command::segments);
    EXPECT_EQ(line.segmentThreshold, c.threshold);
    EXPECT_EQ(line.segmentMinSize, c.minSize);
    EXPECT_EQ(line.labelsPicture, c.labels);
    EXPECT_EQ(line.image, "img.png");
    EXPECT_EQ(line.output, "out.txt");
  }
}

TEST(ParseCommandLine, SegmentsCommandErrors) {
  struct Case { const char* name; std::vector<std::string> words; const char* error; };
  // "--labels=" supplies a value that happens to be empty, while "--labels" as the last word
  // supplies none, so the two get different messages. A size of "2.5" is refused instead of being
  // cut to 2.
  const Case cases[] = {
      {"no_arguments", {"segments"}, "expected IMAGE OUTPUT besides the segments options"},
      {"one_argument", {"segments", "img.png"}, "expected IMAGE OUTPUT besides the segments options"},
      {"extra_argument", {"segments", "img.png", "out.txt", "more"}, "unexpected argument more"},
      {"negative_threshold", {"segments", "--threshold", "-1", "a", "b"}, "invalid value for --threshold: -1"},
      {"infinite_threshold", {"segments", "--threshold", "inf", "a", "b"}, "invalid value for --threshold: inf"},
      {"fractional_size", {"segments", "--min-size", "2.5", "a", "b"}, "invalid value for --min-size: 2.5"},
      {"empty_labels", {"segments", "--labels=", "a", "b"}, "invalid value for --labels: empty file name"},
      {"describe_option", {"segments", "--factor", "2", "a", "b"}, "unknown option --factor"},
      {"missing_value", {"segments", "--labels"}, "missing value for --labels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(c.words, line, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseCommandLine, SegmentsMustBeTheExactFirstWord) {
  // Any other first word keeps the classic form, where text reads as angle mode 0.
  for (const char* word : {"segment", "Segments", "segments2"}) {
    SCOPED_TRACE(word);
    CommandLine line;
    std::string error;
    // Four words make a complete classic line. Were one of these taken for the segments command,
    // the third file word would be refused as unexpected.
    ASSERT_TRUE(parse({word, "img.png", "reg.txt", "out.txt"}, line, error)) << error;
    EXPECT_EQ(line.command, Command::describe);
    EXPECT_EQ(line.angleMode, 0);
  }
}

}  // namespace
// The radius without --radius: 3 characteristic scales in a region file (1 for mser's
// moment ellipse); 7.5 on the classic road; on the pipeline's road 6 for the detectors of
// circles, whose descriptors gain from the wider support, and 3 for the affine ones.
TEST(DefaultDetectorRadius, DependsOnTheDetectorAndTheUse) {
  struct Case {
    const char* detector;
    DetectionUse use;
    float radius;
  };
  // The same detector appears under several uses to show that both arguments matter: dog gives 3
  // in a region file, 7.5 on the classic road and 6 on the pipeline's. The mser radius stays 1 in
  // both of its rows.
  const Case cases[] = {{"hessian-affine", DetectionUse::regionFile, 3.0f},
                        {"dog", DetectionUse::regionFile, 3.0f},
                        {"mser", DetectionUse::regionFile, 1.0f},
                        {"dog", DetectionUse::classicRoad, 7.5f},
                        {"hessian-affine", DetectionUse::classicRoad, 7.5f},
                        {"hessian-laplace", DetectionUse::pipelineRoad, 6.0f},
                        {"harris-laplace", DetectionUse::pipelineRoad, 6.0f},
                        {"dog", DetectionUse::pipelineRoad, 6.0f},
                        {"hessian-affine", DetectionUse::pipelineRoad, 3.0f},
                        {"harris-affine", DetectionUse::pipelineRoad, 3.0f},
                        {"harris-hessian", DetectionUse::pipelineRoad, 3.0f},
                        {"dense", DetectionUse::pipelineRoad, 3.0f},
                        {"mser", DetectionUse::pipelineRoad, 1.0f}};
  for (const Case& c : cases) {
    // The use is printed as its enum number, because a detector name alone would not identify the
    // row.
    SCOPED_TRACE(std::string(c.detector) + " use " + std::to_string(static_cast<int>(c.use)));
    EXPECT_EQ(defaultDetectorRadius(c.detector, c.use), c.radius);
  }
}

}  // namespace regdesc

namespace regdesc {
namespace {

TEST(ParseCommandLine, ExportAndImportWords) {
  CommandLine line;
  std::string error;
  // --matches takes three words, two image names and a match file, so "db.db" is the first word
  // left for the positional arguments.
  ASSERT_TRUE(parseCommandWords({"export", "colmap", "--single-camera", "--matches", "a.png", "b.png", "ab.m",
                                 "db.db", "images", "a.png", "a.sift", "b.png", "b.sift"},
                                "regdesc", line, error))
      << error;
  EXPECT_EQ(line.command, Command::exportFeatures);
  EXPECT_EQ(line.exchangeFormat, "colmap");
  EXPECT_TRUE(line.singleCamera);
  EXPECT_EQ(line.exchangeMatches, (std::vector<std::string>{"a.png", "b.png", "ab.m"}));
  // The feature file goes to output and the image folder to image; the image and descriptor pairs
  // that follow are kept as one flat list in their given order.
  EXPECT_EQ(line.output, "db.db");
  EXPECT_EQ(line.image, "images");
  EXPECT_EQ(line.exchangeFiles, (std::vector<std::string>{"a.png", "a.sift", "b.png", "b.sift"}));
  ASSERT_TRUE(parseCommandWords({"import", "h5", "--radius=2.5", "f.h5", "out"}, "regdesc", line, error)) << error;
  EXPECT_EQ(line.command, Command::importFeatures);
  EXPECT_EQ(line.importRadius, 2.5f);
  // Import fills the same two fields in the same order: the feature file lands in output and the
  // folder in image.
  EXPECT_EQ(line.output, "f.h5");
  EXPECT_EQ(line.image, "out");
  // Help after a command needs neither a format nor file names, and helpTopic records which
  // command was asked about.
  ASSERT_TRUE(parseCommandWords({"export", "--help"}, "regdesc", line, error));
  EXPECT_EQ(line.helpTopic, Command::exportFeatures);

  struct Case { const char* name; std::vector<std::string> words; const char* error; };
  // The option sets depend on the format too: --single-camera is refused for h5 and --match-file
  // for colmap. In the cut-short row just two of the three words that --matches needs are left.
  const Case cases[] = {
      {"no_format", {"import"}, "import needs a format: colmap or h5"},
      {"single_camera_h5", {"export", "h5", "--single-camera", "f.h5", ".", "a", "b"}, "unknown option --single-camera"},
      {"match_file_colmap", {"export", "colmap", "--match-file", "m.h5", "db", ".", "a", "b"},
       "unknown option --match-file"},
      {"matches_cut_short", {"export", "colmap", "--matches", "a", "b"}, "missing value for --matches"},
      {"import_extra", {"import", "colmap", "db", "out", "more"}, "unexpected argument more"},
      {"export_no_images", {"export", "h5", "f.h5", "."},
       "expected FEATURES IMAGE_FOLDER and IMAGE DESC pairs after the export options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These rows reuse the line and error from above, so the fields still hold older values. That
    // does no harm because just the result and the error are checked, and every refusal has to
    // overwrite the previous message.
    EXPECT_FALSE(parseCommandWords(c.words, "regdesc", line, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace regdesc
