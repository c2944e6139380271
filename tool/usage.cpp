// The usage text: the classic lines, then one paragraph per command.
#include "tool/usage.h"

#include "tool/command_line.h"

namespace regdesc {

void printUsage(std::ostream& out, const char* programName) {
  out << "example: \n    " << programName << " angle_mode [0 1 2] input_image.png output_filename\n    "
      << " it also outpts output_filename.angle with angle, scale - which can be used as additional dimensions.\n "
      << "\n";
  out << "usage:\n"
      << "  " << programName << " [OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT\n"
      << "      describe the regions of IMAGE (common text format) into OUTPUT and OUTPUT.angle\n"
      << "      ANGLE_MODE: 0 upright, 1 first dominant orientation, other: every orientation\n";
  // With no descriptor names, --descriptor and --factor are both left out of the help, since the
  // factor line sits in the same block. Otherwise the names are listed in the order
  // descriptorNames() gives them.
  if (!descriptorNames().empty()) {
    out << "      --descriptor NAME   descriptor instead of the classic SIFT:";
    for (const std::string& name : descriptorNames()) out << ' ' << name;
    out << "\n"
        << "      --factor F          region pipeline magnification (default 3)\n";
  }
  // Printed in either case, outside the block above. The number comes from the constant itself, so
  // the help follows a changed default; the 3 shown for --factor is fixed text and must be edited
  // by hand.
  out << "      --max-pixels N      refuse images of more than N pixels (default "
      << default_max_pixels << ")\n";
  out << "  " << programName << " --help\n"
      << "      this text\n"
      << "Options come before the angle mode; a word starting with \"--\" is an option.\n";
}

}  // namespace regdesc
