// Colour LBP features: for each region of a list a new record whose 128 values count,
// over a square window of half side 10 s around the region centre, the grey image's
// local binary patterns (entries 0..63) and the colour image's coarse colours (64..127).
#pragma once

#include <iostream>
#include <vector>

#include <regdesc/descriptors/color_lbp_counting.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/params.h>

namespace regdesc {

constexpr float clbp_window_scale = 10.0f;  // window half side per unit of scale

// Appends one new record to regions (owned by the list) for every region of the list as
// it was on entry whose scale s is below "max_clbp_scale.float" and whose centre,
// truncated to integers, differs from that of the last region used (the first one
// compares with (0, 0)). The record is a copy of the region with the normalised
// histogram of rows and columns [centre - R, centre + R), R = 10 s truncated, clipped to
// keep two pixels from every border; an empty window gives a zero vector. Its type keeps
// the region bits (0xFFFF) and gains DCLBP.
// Does nothing unless "feature_type.int" has the DCLBP bit. colour is an 8-bit image
// (BUF_UCHAR is turned into three equal planes in place, BUF_3UCHAR), grey a BUF_FLOAT
// image of the same size; anything else prints "extractColorLBP image error " and ends
// the process with exit status 1 (tryExtractColorLBP returns false instead). Prints
// "computing color lbp... ", then the number of records added, on messages (standard
// output by default). counting chooses how windows
// are counted; every road gives the same bytes. regionOfRecord, when given, receives the
// index of the region of every record added, in order.
void extractColorLBP(ImageContent* colour, ImageContent* grey, std::vector<FeatureDescriptor*>& regions,
                     Params* params, ClbpCounting counting = ClbpCounting::automatic,
                     std::ostream& messages = std::cout,
                     std::vector<std::size_t>* regionOfRecord = nullptr);
// As extractColorLBP, but where that ends the process (unusable images) this prints the
// same line, leaves regions alone and returns false; true in every other case.
bool tryExtractColorLBP(ImageContent* colour, ImageContent* grey,
                        std::vector<FeatureDescriptor*>& regions, Params* params,
                        ClbpCounting counting = ClbpCounting::automatic,
                        std::ostream& messages = std::cout,
                        std::vector<std::size_t>* regionOfRecord = nullptr);

}  // namespace regdesc
