// The usage text: the classic lines, then one paragraph per command.
#include <regdesc/tool/usage.h>

#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/detector_settings.h>
#include <regdesc/evaluation/region_evaluation.h>
#include <regdesc/tool/version.h>

namespace regdesc {

namespace {

// The options every command takes; readsImages adds --max-pixels.
void sharedOptionsUsage(std::ostream& out, bool readsImages) {
  // The usage lines in this file are padded by hand: an option starts after 6 spaces and its
  // explanation at column 26 ("--threads N" is 11 characters, so 9 spaces follow). A second line
  // of explanation starts with 26 spaces. Keep to this when changing a name, since nothing
  // computes the padding.
  out << "      --threads N         threads sharing the work (default 0: every core the\n"
      << "                          process may use); the output is the same for every N\n";
  // The limit is printed from default_max_pixels, so the text follows the constant. Callers pass
  // true for the paragraphs of commands that are given an IMAGE, and false for batch, match and
  // verify, whose own words are lists, descriptor files and matches files.
  if (readsImages)
    out << "      --max-pixels N      refuse images of more than N pixels (default "
        << default_max_pixels << ")\n";
  out << "      --quiet             no progress, names or counts (errors and warnings only)\n";
}

// Each paragraph function from here on has the signature (std::ostream&, const char*), because
// printUsage picks one through a function pointer. A paragraph that needed another argument could
// not be selected that way. Each one ends its last line itself, so paragraphs can follow one
// another directly.
void describeUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " [OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT\n"
      << "      describe the regions of IMAGE (common text format) into OUTPUT and OUTPUT.angle\n"
      << "      ANGLE_MODE: 0 upright, 1 first dominant orientation, other: every orientation\n"
      << "      OUTPUT -: the descriptors on standard output (no console text; the angle file\n"
      << "                only with --angles)\n";
  // True, since the command opens IMAGE. The shared options come before the command's own ones
  // here, whereas the other paragraphs put them after.
  sharedOptionsUsage(out, true);
  out << "      --angles FILE       the angle file (default OUTPUT.angle)\n"
      << "      --descriptor NAME   descriptor instead of the classic SIFT:";
  // The names come from the registry, so a newly registered descriptor appears here without a
  // change to this text. Each name brings its own leading space, which is why the literal before
  // the loop ends at the colon and the one after it starts with the line break. With an empty
  // registry the line would simply end at the colon.
  for (const DescriptorInfo& entry : descriptorRegistry()) out << ' ' << entry.name;
  // A default-constructed CommandLine supplies the factor, so the number shown is the one a run
  // starts from when --factor is absent. The temporary lives until the end of the whole output
  // statement.
  out << "\n"
      << "      --root              RootSIFT of the classic SIFT or of --descriptor sift\n"
      << "      --factor F          region pipeline magnification (default " << CommandLine().factor
      << ")\n"
      << "      --max-scale S       clbp: only regions of scale below S (default: no limit)\n"
      << "      --detector NAME     detect the regions in the same run (REGIONS is -); every\n"
      << "                          option of the detect command then applies\n";
}

// A line of LIST has the same words as the describe form, so the options of a job are explained in
// describeUsage and only those of the batch run are listed here.
void batchUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " [--threads N] [--quiet] --batch LIST\n"
      << "      one describing job per line of LIST, [OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT\n"
      << "      (blank lines and lines starting with # skipped); the jobs share the threads,\n"
      << "      each writes the files of a separate run; a job's messages are reported with\n"
      << "      its line number and the other jobs go on; status 1 when any job failed\n";
  sharedOptionsUsage(out, false);
}

// The defaults are streamed from their constants with the formatting that out currently has. On a
// stream with untouched settings a floating-point value shows at most six significant digits, so a
// default with more digits would appear rounded.
void edgesUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " edges [OPTIONS] IMAGE OUTPUT\n"
      << "      contour-segment descriptors (96 values) of the Canny edges of IMAGE into OUTPUT\n"
      << "      and OUTPUT.angle; the first word edges is this command, never an angle mode\n"
      << "      --low L             low Canny threshold on the gradient magnitude (default "
      << default_edges_low << ")\n"
      << "      --high H            high threshold, H >= L (default " << default_edges_high << ")\n"
      << "      --scale S           Gaussian derivative scale in pixels (default "
      << default_edges_scale << ")\n"
      << "      --edges FILE.png    also write the edge image: 255 strong, 128 weak\n"
      << "      --angles FILE       the angle file (default OUTPUT.angle)\n";
  sharedOptionsUsage(out, true);
}

// Both defaults come from constants, but the words around them are plain text: a change in what
// --threshold or --min-size means has to be made here by hand.
void segmentsUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " segments [--threshold C] [--min-size N] [--labels FILE.png] IMAGE OUTPUT\n"
      << "      segment IMAGE into colour regions and describe each region (common text format,\n"
      << "      its own ellipse) into OUTPUT and OUTPUT.angle, at full and half resolution\n"
      << "      --threshold C   larger values give larger regions (default "
      << default_segment_threshold << ")\n"
      << "      --min-size N    regions below N pixels join a neighbour (default "
      << default_segment_min_size << ")\n"
      << "      --labels FILE   also write the full-resolution regions as a colour PNG\n"
      << "      --angles FILE   the angle file (default OUTPUT.angle)\n";
  sharedOptionsUsage(out, true);
}

// This paragraph covers two forms: the detect command, and after the shared options the describe
// form with --detector. The detector names are typed into the text, unlike the descriptor names of
// describeUsage, so a new detector has to be added here by hand.
void detectUsage(std::ostream& out, const char* programName) {
  // The dense defaults are read from temporary DetectorOptions objects. Only element 0 of
  // denseScales is printed, so the default list must hold at least one scale, and further default
  // scales would not show. The text after default_region_radius goes on inside the same
  // parenthesis, which closes only after the mser case.
  out << "  " << programName << " detect [OPTIONS] IMAGE REGIONS\n"
      << "      the regions of IMAGE, found by a detector, as a region file (common format)\n"
      << "      --detector NAME     hessian-affine (default), harris-affine, harris-hessian,\n"
      << "                          hessian-laplace, harris-laplace, dog, dense, mser\n"
      << "      --max-regions N     keep the N strongest (default: all)\n"
      << "      --threshold T       smallest response (default: the detector's own)\n"
      << "      --radius K          ellipse of K times the characteristic scale (default "
      << default_region_radius << ";\n"
      << "                          mser 1: the region's own moment ellipse)\n"
      << "      --upsample          also detect on the image enlarged twice (small regions;\n"
      << "                          the default of every detector but dense and mser)\n"
      << "      --no-upsample       only from the image's own resolution\n"
      << "      --full              the full-parameter format, with the region-kind bits\n"
      << "      --step S, --scales A,B,...   dense: grid step and scales (default "
      << DetectorOptions{}.denseStep << " and " << DetectorOptions{}.denseScales[0] << ")\n"
      << "      --delta D, --min-area A, --max-area A, --max-variation V, --min-diversity M\n"
      << "                          mser: stability step and bounds (areas: a fraction of the\n"
      << "                          image when at most 1, else pixels)\n"
      << "      --mser-file FILE    mser: also write the MSER region file\n"
      << "      (an option that the chosen detector does not use is refused)\n";
  sharedOptionsUsage(out, true);
  // The radii 7.5, 6 and 3 are literals here, while the radius of the detect form above comes from
  // default_region_radius. Changing the defaults of the one-run form therefore means changing this
  // sentence too.
  out << "  " << programName << " --detector NAME [detector options] [OPTIONS] ANGLE_MODE IMAGE - OUTPUT\n"
      << "      detect and describe in one run, with every detector option above (the radius\n"
      << "      defaults to 7.5 for the classic road; otherwise 6 for hessian-laplace,\n"
      << "      harris-laplace and dog, else 3)\n";
}

// The --verify options are only mentioned here; their list and defaults are printed by
// verifyUsage, so they are kept in one place.
void matchUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " match [--ratio R] [--mutual] [--max-distance D] [--verify MODEL] DESC1 DESC2 MATCHES\n"
      << "      exact nearest neighbours of DESC1's descriptors in DESC2; MATCHES holds the count\n"
      << "      and one \"index1 index2 distance second_distance\" line per match (0-based);\n"
      << "      with --verify (and the verify options), only the inliers, the model in MATCHES.model\n";
  sharedOptionsUsage(out, false);
}

void verifyUsage(std::ostream& out, const char* programName) {
  // One object serves all four defaults printed below. Being const without an initialiser, it
  // compiles only while VerifyOptions gives its members initial values or has its own default
  // constructor.
  const VerifyOptions defaults;
  out << "  " << programName << " verify [--model homography|fundamental|affine] [--threshold PX] [--confidence C]\n"
      << "           [--max-iterations N] [--seed S] [--threads N] DESC1 DESC2 MATCHES INLIERS\n"
      << "      the geometry that explains the matches (default homography, threshold "
      << defaults.threshold << " px,\n"
      << "      confidence " << defaults.confidence << ", " << defaults.maxIterations
      << " iterations, seed " << defaults.seed << "), from the regions' local affine maps\n"
      << "      when DESC1.angle and DESC2.angle exist; INLIERS receives the matches that agree\n"
      << "      with it and INLIERS.model the 3 x 3 model\n";
  sharedOptionsUsage(out, false);
}

// Overlap, radius and match threshold are each read from a fresh EvaluationOptions, so the text
// follows the defaults of that type. The two overlap limits are separate members: overlapThreshold
// decides repeatability, matchThreshold the matching score.
void evaluateUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " evaluate --homography H --out DIR [--descriptors DESC1 DESC2] [--estimated H_EST]\n"
      << "           [--overlap E] [--match-overlap E] [--normalised-radius R] IMAGE1 REGIONS1 IMAGE2 REGIONS2\n"
      << "      repeatability (overlap error below E, default " << EvaluationOptions{}.overlapThreshold
      << ", regions normalised to radius\n"
      << "      R, default " << EvaluationOptions{}.normalisedRadius
      << ") and, with descriptors, matching score (correct below --match-overlap,\n"
      << "      default " << EvaluationOptions{}.matchThreshold << ") and recall / 1-precision\n"
      << "      curves, and with --estimated H_EST the mean error of image 1's corners mapped by\n"
      << "      H_EST; writes DIR/summary.json, DIR/curves.csv and DIR/curves.png\n"
      << "      DESC1, DESC2: descriptor files computed from REGIONS1 and REGIONS2 (checked);\n"
      << "      every figure is per region: a region with several descriptors (one per\n"
      << "      orientation) matches by its closest pair\n";
  sharedOptionsUsage(out, true);
}

// No default is printed here, so the text depends on nothing but programName.
void drawUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " draw [--angles FILE] [--matches MATCHES IMAGE2 REGIONS2 [--homography H]]\n"
      << "           IMAGE REGIONS PICTURE\n"
      << "      the regions as ellipses over IMAGE (a radius at each angle of an angle file), or\n"
      << "      the matches of two images side by side (correct ones green with H); PNG, or SVG\n"
      << "      when PICTURE ends in .svg\n";
  sharedOptionsUsage(out, true);
}

// One line per command, for the summary that opens --help.
void commandSummary(std::ostream& out, const char* programName) {
  // The descriptions line up because each command word is padded to 11 characters: "evaluate"
  // takes 3 spaces, "detect" 5, "--batch" 4. As programName opens each of these lines, its length
  // does not disturb the column. A command longer than 10 letters would need all of them padded
  // again.
  out << programName << ": local image descriptors for image regions\n"
      << "commands:\n"
      << "  " << programName << " [OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT   describe regions\n"
      << "  " << programName << " detect     find regions (Hessian-affine, Harris-affine, DoG, MSER, ...)\n"
      << "  " << programName << " match      exact nearest neighbours of two descriptor files\n"
      << "  " << programName << " verify     the geometry that explains matches, and its inliers\n"
      << "  " << programName << " evaluate   repeatability and matching score under a homography\n"
      << "  " << programName << " draw       regions or matches as a picture\n"
      << "  " << programName << " edges      contour-segment descriptors of Canny edges\n"
      << "  " << programName << " segments   descriptors of colour segments\n"
      << "  " << programName << " export     features and matches into a COLMAP database or HDF5 files\n"
      << "  " << programName << " import     a COLMAP database or HDF5 features back into our files\n"
      << "  " << programName << " --batch    many describing jobs in one run\n"
      << "\n";
}

// The rule of the words, the same for every command.
void wordsRule(std::ostream& out) {
  out << "A word starting with \"--\" is an option, wherever it stands among the other words\n"
      << "(\"--name value\" or \"--name=value\"); after the word \"--\" every word is a file name.\n"
      << "--threads, --max-pixels and --quiet may also come before a command's word.\n";
}

// Export and import share one paragraph, as each describes the files the other reads or writes.
// Asking for the usage of either command prints both.
void exchangeUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " export colmap [--single-camera] [--matches IMAGE1 IMAGE2 MATCHES]...\n"
      << "           DATABASE IMAGE_FOLDER IMAGE DESC [IMAGE DESC ...]\n"
      << "      a COLMAP database of the images (names relative to IMAGE_FOLDER), their regions\n"
      << "      as affine keypoints (angles from DESC.angle when present), their descriptors as\n"
      << "      bytes and the matches files' matches; --single-camera: one camera for all\n"
      << "  " << programName << " export h5 [--match-file FILE [--matches IMAGE1 IMAGE2 MATCHES]...]\n"
      << "           FEATURES IMAGE_FOLDER IMAGE DESC [IMAGE DESC ...]\n"
      << "      HDF5 features (a group per image: keypoints, descriptors D x N, scores,\n"
      << "      image_size) and matches (a group per pair: matches0, matching_scores0)\n"
      << "  " << programName << " import colmap DATABASE OUTPUT_FOLDER\n"
      << "  " << programName << " import h5 [--radius R] FEATURES OUTPUT_FOLDER\n"
      << "      OUTPUT_FOLDER/NAME.desc and NAME.desc.angle for every image; h5 keypoints without\n"
      << "      an ellipse become circles of radius R (default 1)\n";
}

}  // namespace

// Prints either one paragraph or the whole text, and the word rule once at the end in both cases.
// programName is streamed as a C string many times, so it must not be null.
void printUsage(std::ostream& out, const char* programName, Command topic) {
  void (*only)(std::ostream&, const char*) = nullptr;
  // There is no default label, so a compiler that checks switches over enums can report a Command
  // without a case. A value without one would leave only null and get the whole text. For example,
  // importFeatures selects exchangeUsage, while help and version select nothing.
  switch (topic) {
    case Command::describe:
      only = describeUsage;
      break;
    case Command::batch:
      only = batchUsage;
      break;
    case Command::edges:
      only = edgesUsage;
      break;
    case Command::segments:
      only = segmentsUsage;
      break;
    case Command::detect:
      only = detectUsage;
      break;
    case Command::match:
      only = matchUsage;
      break;
    case Command::evaluate:
      only = evaluateUsage;
      break;
    case Command::draw:
      only = drawUsage;
      break;
    case Command::exportFeatures:
    case Command::importFeatures:
      only = exchangeUsage;
      break;
    case Command::verify:
      only = verifyUsage;
      break;
    case Command::help:
    case Command::version:
      break;
  }
  if (only != nullptr) {
    out << "usage:\n";
    only(out, programName);
    wordsRule(out);
    // Without this return the whole text would follow the single paragraph.
    return;
  }
  // A new command has to be added in four places: its paragraph function, a case above, a call
  // below and a line in commandSummary. Nothing ties the four together.
  commandSummary(out, programName);
  out << "usage:\n";
  describeUsage(out, programName);
  edgesUsage(out, programName);
  segmentsUsage(out, programName);
  detectUsage(out, programName);
  matchUsage(out, programName);
  verifyUsage(out, programName);
  evaluateUsage(out, programName);
  drawUsage(out, programName);
  exchangeUsage(out, programName);
  batchUsage(out, programName);
  // Help and version have no paragraph function, so their lines are written here and appear only
  // in the whole text.
  out << "  " << programName << " --help, " << programName << " COMMAND --help\n"
      << "      this text, or the usage of one command\n"
      << "  " << programName << " --version\n"
      << "      the version\n";
  wordsRule(out);
}

void printClassicUsage(std::ostream& out, const char* programName) {
  // The spaces inside these literals are part of the output. The second one ends with a line break
  // and a space, so the final line break leaves a line holding a single space before the summary.
  out << "example: \n    " << programName << " angle_mode [0 1 2] input_image.png output_filename\n    "
      << " it also outpts output_filename.angle with angle, scale - which can be used as additional dimensions.\n "
      << "\n";
  printUsage(out, programName, Command::help);
}

// Ends the line without flushing, which is left to the owner of out.
void printVersion(std::ostream& out) { out << "regdesc " << regdesc_version << "\n"; }

}  // namespace regdesc
