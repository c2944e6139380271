// Lines of descriptor files, formatted without iostreams: the region as a circle
// (x y a 0 a with a = 1/s^2) or as its own ellipse, then the descriptor values; and the
// angle file's "angle scale" lines. Numbers in default general formatting; a
// non-finite number (the scale of a degenerate region) is written as 0, since no reader
// of these files takes "inf" or "nan" for a number.
#pragma once

#include <ostream>
#include <string>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// 1/s^2 in float: the circle's ellipse coefficient.
inline float circleCoefficient(float s) { return 1.0f / (s * s); }

// Appends "x y a 0 a " to line.
void appendRegionFields(std::string& line, float x, float y, float s);
// Appends "x y a b c", the ellipse of scale s and shape matrix [m11 m12; m21 m22]
// (computed in double), without a trailing space.
void appendShapeFields(std::string& line, float x, float y, float s, float m11, float m12,
                       float m21, float m22);
// Appends " v" for each of the n quantised descriptor values (integers 0..255).
void appendQuantisedValues(std::string& line, const unsigned char* values, int n);
// Appends " v" for each of n float values.
void appendValues(std::string& line, const float* values, int n);
// Appends "angle s\n".
void appendAngleLine(std::string& line, float angle, float s);

// Appends the record in the common text format, "x y a b c" (the ellipse of its scale
// and shape) then " v" for each descriptor value and an end of line: the bytes
// FeatureDescriptor::writeCommon writes, except that a non-finite field (the ellipse of
// a degenerate region) is written as 0.
void appendCommonLine(std::string& line, const FeatureDescriptor& record);

// Writes one output line: x, y, 1/s^2, 0, 1/s^2, then the descriptor values.
void save(std::ostream& output, FeatureDescriptor* record);

}  // namespace regdesc
