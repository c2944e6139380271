// The edges command: the image's contour segments, then the output, angle and
// edge-image files published together.
#include <regdesc/tool/edges_command.h>

#include <memory>

#include <regdesc/features/descriptor_lines.h>
#include <regdesc/segments/contour_segments.h>
#include <regdesc/segments/segment_descriptor.h>
#include <regdesc/tool/image_input.h>
#include <regdesc/tool/output_files.h>
#include <regdesc/tool/picture_png.h>

namespace regdesc {

namespace {

// The text of OUTPUT and of its angle file.
void formatRecords(const std::vector<FeatureDescriptor*>& records, std::string& text,
                   std::string& angles) {
  // The text is assigned but the angles are only appended to, so the caller must pass angles in
  // empty. With no records the text is just the two header lines, "96\n0\n".
  text = std::to_string(segment_length) + "\n" + std::to_string(records.size()) + "\n";
  unsigned char values[segment_length];
  for (const FeatureDescriptor* record : records) {
    appendRegionFields(text, record->getX(), record->getY(), record->getScale());
    // Values must lie in 0..255 to pass through the cast unchanged.
    for (int i = 0; i < segment_length; ++i) values[i] = static_cast<unsigned char>(record->vec[i]);
    appendQuantisedValues(text, values, segment_length);
    text += '\n';
    // One angle line per record in the same order, so line k of the angle file belongs to record
    // k.
    appendAngleLine(angles, record->getAngle(), record->getScale());
  }
}

}  // namespace

int runEdgesCommand(const CommandLine& line, RunContext& context) {
  std::string error;
  // A name given on the command line wins; otherwise "out.txt" gets "out.txt.angle". Standard
  // output has no name to extend, so the result is empty and no angle file is written.
  const std::string angleFile = !line.angles.empty()                    ? line.angles
                                : line.output != standard_output_name ? line.output + ".angle"
                                                                       : std::string();
  if (!checkOutputPaths({line.output, angleFile, line.edgesPicture}, error)) return context.error(error);
  // An image above --max-pixels is refused from its header, before anything is allocated.
  std::unique_ptr<ImageContent> picture = readImage(line.image, context.maxPixels, error);
  if (picture == nullptr) return context.error(error);
  // The picture is converted in place, to grey first and then to float samples, before the
  // segments are extracted from it.
  picture->toGRAY();
  picture->char2float();

  FeatureList records;
  ImageContent edgeMap;
  // The edge map is asked for only when a picture of it is wanted; edgeMap is read below under the
  // same condition.
  extractContourSegments(*picture, line.edgesScale, line.edgesLow, line.edgesHigh, records,
                         line.edgesPicture.empty() ? nullptr : &edgeMap);
  std::string text, angles;
  formatRecords(records, text, angles);
  const std::size_t count = records.size();
  deleteDescriptors(records);

  OutputFiles files;
  files.add(line.output, std::move(text));
  if (!angleFile.empty()) files.add(angleFile, std::move(angles));
  if (!line.edgesPicture.empty()) {
    // The constructor takes height before width. The copy runs through all samples from row 0 in
    // one index, which relies on the rows lying one after another.
    ImageContent samples(edgeMap.height, edgeMap.width, "uchar");
    for (unsigned i = 0; i < edgeMap.size; ++i)
      samples.ucharGray[0][i] = static_cast<unsigned char>(edgeMap.floatGray[0][i]);
    std::string png;
    // Nothing has been published yet, so a failed encoding leaves no output or angle file either.
    if (!encodePicturePng(samples, png)) return context.error("cannot write " + line.edgesPicture);
    files.add(line.edgesPicture, std::move(png));
  }
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  // Segments written to standard output keep it for themselves: no count there.
  if (line.output != standard_output_name) context.console() << count << " contour segments" << std::endl;
  return 0;
}

}  // namespace regdesc
