// Descriptor type codes: a 32-bit set whose low 16 bits name the kind of region and
// whose bits from 0x80000 up name the descriptor a record holds (its `type` slot).
#pragma once

namespace regdesc {

constexpr unsigned DHESSIAN = 0x2;
constexpr unsigned DHARHES = 0x8;
constexpr unsigned DHARRIS = 0x20;
constexpr unsigned DSEDGE = 0x80;
constexpr unsigned DMSER = 0x200;
constexpr unsigned DSEGMENT = 0x800;
constexpr unsigned DSIFT = 0x80000;
constexpr unsigned DCLBP = 0x100000;
constexpr unsigned DCC = 0x200000;
constexpr unsigned DCOLOR = 0x400000;
constexpr unsigned DMOM = 0x800000;
constexpr unsigned DPCA = 0x1000000;
constexpr unsigned DKOEN = 0x2000000;
constexpr unsigned DSHAPE = 0x4000000;
constexpr unsigned DCSIFT = 0x10000000;
constexpr unsigned DSPIN = 0x20000000;
constexpr unsigned DGLOH = 0x40000000;
constexpr unsigned DJLA = 0x80000000;

constexpr unsigned region_kind_mask = 0xFFFF;  // bits kept by the SIFT family

// The name of a code: "FEATURES" followed by one suffix per named bit, e.g.
// "FEATURES-DHESSIAN-DSIFT". The text lives in a buffer of the calling thread and stays
// valid until that thread's next call.
const char* getName(unsigned code);

// The record type after a descriptor was computed: the low bits of the old type
// (truncated to an integer) kept by keepMask, with descriptorBit added.
float mergeType(float oldType, unsigned keepMask, unsigned descriptorBit);

}  // namespace regdesc
