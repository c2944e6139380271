// The usage text: the classic lines, then one paragraph per command.
#include <regdesc/tool/usage.h>

#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/tool/version.h>

namespace regdesc {

namespace {

void describeUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " [OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT\n"
      << "      describe the regions of IMAGE (common text format) into OUTPUT and OUTPUT.angle\n"
      << "      ANGLE_MODE: 0 upright, 1 first dominant orientation, other: every orientation\n"
      << "      OUTPUT -: the descriptors on standard output (no console text; the angle file\n"
      << "                only with --angles)\n"
      << "      --threads N         threads sharing the regions, or the jobs of a batch\n"
      << "                          (default 0: every core the process may use); the output\n"
      << "                          is the same for every N\n"
      << "      --max-pixels N      refuse images of more than N pixels (default "
      << default_max_pixels << ")\n"
      << "      --quiet             no progress text\n"
      << "      --angles FILE       the angle file (default OUTPUT.angle)\n"
      << "      --descriptor NAME   descriptor instead of the classic SIFT:";
  for (const DescriptorInfo& entry : descriptorRegistry()) out << ' ' << entry.name;
  out << "\n"
      << "      --factor F          region pipeline magnification (default 3)\n"
      << "      --max-scale S       clbp: only regions of scale below S (default: no limit)\n";
}

void batchUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " [--threads N] [--quiet] --batch LIST\n"
      << "      one describing job per line of LIST, [OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT\n"
      << "      (blank lines and lines starting with # skipped); the jobs share the threads,\n"
      << "      each writes the files of a separate run; a job's messages are reported with\n"
      << "      its line number and the other jobs go on; status 1 when any job failed\n";
}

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
}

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
}

void detectUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " detect [OPTIONS] IMAGE REGIONS\n"
      << "      the regions of IMAGE, found by a detector, as a region file (common format)\n"
      << "      --detector NAME     hessian-affine (default), harris-affine, harris-hessian,\n"
      << "                          hessian-laplace, harris-laplace, dog, dense, mser\n"
      << "      --max-regions N     keep the N strongest (default: all)\n"
      << "      --threshold T       smallest response (default: the detector's own)\n"
      << "      --radius K          ellipse of K times the characteristic scale (default 3;\n"
      << "                          mser 1: the region's own moment ellipse)\n"
      << "      --upsample          also detect on the image enlarged twice (small regions;\n"
      << "                          the default of dog, harris-affine and harris-laplace)\n"
      << "      --no-upsample       only from the image's own resolution\n"
      << "      --full              the full-parameter format, with the region-kind bits\n"
      << "      --step S, --scales A,B,...   dense: grid step and scales (default 8 and 2)\n"
      << "      --delta D, --min-area A, --max-area A, --max-variation V, --min-diversity M\n"
      << "                          mser: stability step and bounds (areas: a fraction of the\n"
      << "                          image when at most 1, else pixels)\n"
      << "      --mser-file FILE    mser: also write the MSER region file\n"
      << "  " << programName << " --detector NAME [detector options] [OPTIONS] ANGLE_MODE IMAGE - OUTPUT\n"
      << "      detect and describe in one run (the radius defaults to 7.5 for the classic\n"
      << "      road, 3 otherwise)\n";
}

void matchUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " match [--ratio R] [--mutual] [--max-distance D] [--verify MODEL] DESC1 DESC2 MATCHES\n"
      << "      exact nearest neighbours of DESC1's descriptors in DESC2; MATCHES holds the count\n"
      << "      and one \"index1 index2 distance second_distance\" line per match (0-based);\n"
      << "      with --verify (and the verify options), only the inliers, the model in MATCHES.model\n";
}

void verifyUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " verify [--model homography|fundamental|affine] [--threshold PX] [--confidence C]\n"
      << "           [--max-iterations N] [--seed S] [--threads N] DESC1 DESC2 MATCHES INLIERS\n"
      << "      the geometry that explains the matches (default homography, threshold 3 px,\n"
      << "      confidence 0.999, 10000 iterations, seed 0), from the regions' local affine maps\n"
      << "      when DESC1.angle and DESC2.angle exist; INLIERS receives the matches that agree\n"
      << "      with it and INLIERS.model the 3 x 3 model\n";
}

void evaluateUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " evaluate --homography H --out DIR [--descriptors DESC1 DESC2] [--estimated H_EST]\n"
      << "           [--overlap E] [--match-overlap E] [--normalised-radius R] IMAGE1 REGIONS1 IMAGE2 REGIONS2\n"
      << "      repeatability (overlap error below E, default 0.4, regions normalised to radius\n"
      << "      R, default 30) and, with descriptors, matching score and recall / 1-precision\n"
      << "      curves, and with H_EST the mean error of image 1's corners mapped by H_EST;\n"
      << "      writes DIR/summary.json, DIR/curves.csv and DIR/curves.png\n";
}

void drawUsage(std::ostream& out, const char* programName) {
  out << "  " << programName << " draw [--angles FILE] [--matches MATCHES IMAGE2 REGIONS2 [--homography H]]\n"
      << "           IMAGE REGIONS PICTURE\n"
      << "      the regions as ellipses over IMAGE (a radius at each angle of an angle file), or\n"
      << "      the matches of two images side by side (correct ones green with H); PNG, or SVG\n"
      << "      when PICTURE ends in .svg\n";
}

}  // namespace

void printUsage(std::ostream& out, const char* programName, Command topic) {
  switch (topic) {
    case Command::describe:
      out << "usage:\n";
      describeUsage(out, programName);
      return;
    case Command::batch:
      out << "usage:\n";
      batchUsage(out, programName);
      return;
    case Command::edges:
      out << "usage:\n";
      edgesUsage(out, programName);
      return;
    case Command::segments:
      out << "usage:\n";
      segmentsUsage(out, programName);
      return;
    case Command::detect:
      out << "usage:\n";
      detectUsage(out, programName);
      return;
    case Command::match:
      out << "usage:\n";
      matchUsage(out, programName);
      return;
    case Command::evaluate:
      out << "usage:\n";
      evaluateUsage(out, programName);
      return;
    case Command::draw:
      out << "usage:\n";
      drawUsage(out, programName);
      return;
    case Command::verify:
      out << "usage:\n";
      verifyUsage(out, programName);
      return;
    case Command::help:
    case Command::version:
      break;
  }
  out << "example: \n    " << programName << " angle_mode [0 1 2] input_image.png output_filename\n    "
      << " it also outpts output_filename.angle with angle, scale - which can be used as additional dimensions.\n "
      << "\n";
  out << "usage:\n";
  describeUsage(out, programName);
  edgesUsage(out, programName);
  segmentsUsage(out, programName);
  detectUsage(out, programName);
  matchUsage(out, programName);
  verifyUsage(out, programName);
  evaluateUsage(out, programName);
  drawUsage(out, programName);
  batchUsage(out, programName);
  out << "  " << programName << " --help, " << programName << " COMMAND --help\n"
      << "      this text, or the usage of one command\n"
      << "  " << programName << " --version\n"
      << "      the version\n"
      << "Options come before the angle mode; a word starting with \"--\" is an option.\n";
}

void printVersion(std::ostream& out) { out << "regdesc " << regdesc_version << "\n"; }

}  // namespace regdesc
