// Writes the eight Gaussian derivative kernel tables of the local-jet descriptor,
// jet_kernel_<name>.cpp, one table per file.
//
// Entry (row, column) of each 41 x 41 table is a partial derivative of the unnormalised
// Gaussian G(x, y) = exp(-(x^2 + y^2) / (2 q)), q = sigma^2 with sigma = 20 / 3, at
// x = column - 20 and y = row - 20, evaluated in double and rounded to the nearest
// multiple of 0.000001. The numbers are written as exact decimals, so the tables do not
// depend on how a compiler prints doubles.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "table_generators.h"

namespace regdesc::training {
namespace {

constexpr int side = 41;
constexpr int centre = side / 2;
constexpr double q = 400.0 / 9.0;  // sigma^2, sigma = 20 / 3

struct Kernel {
  const char* name;     // table name, also the file name in lower case
  const char* formula;  // the derivative, written in the file's comment
  double (*value)(double x, double y);
};

double gauss(double x, double y) { return std::exp(-(x * x + y * y) / (2 * q)); }

const Kernel kernels[] = {
    {"LX", "dG/dx = -x/q * G", [](double x, double y) { return -x / q * gauss(x, y); }},
    {"LXX", "d2G/dx2 = (x^2/q^2 - 1/q) * G",
     [](double x, double y) { return (x * x / (q * q) - 1 / q) * gauss(x, y); }},
    {"LXY", "d2G/dxdy = x*y/q^2 * G", [](double x, double y) { return x * y / (q * q) * gauss(x, y); }},
    {"LXXX", "d3G/dx3 = (-x^3/q^3 + 3x/q^2) * G",
     [](double x, double y) { return (-x * x * x / (q * q * q) + 3 * x / (q * q)) * gauss(x, y); }},
    {"LXXY", "d3G/dx2dy = -y/q * (x^2/q^2 - 1/q) * G",
     [](double x, double y) { return -y / q * (x * x / (q * q) - 1 / q) * gauss(x, y); }},
    {"LXXXX", "d4G/dx4 = (x^4/q^4 - 6x^2/q^3 + 3/q^2) * G",
     [](double x, double y) {
       return (x * x * x * x / (q * q * q * q) - 6 * x * x / (q * q * q) + 3 / (q * q)) * gauss(x, y);
     }},
    {"LXXXY", "d4G/dx3dy = -y/q * (-x^3/q^3 + 3x/q^2) * G",
     [](double x, double y) {
       return -y / q * (-x * x * x / (q * q * q) + 3 * x / (q * q)) * gauss(x, y);
     }},
    {"LXXYY", "d4G/dx2dy2 = (x^2/q^2 - 1/q) * (y^2/q^2 - 1/q) * G",
     [](double x, double y) {
       return (x * x / (q * q) - 1 / q) * (y * y / (q * q) - 1 / q) * gauss(x, y);
     }},
};

// v rounded to a multiple of 0.000001, as an exact decimal ("0.0" for zero).
std::string microUnits(double v) {
  const long long units = std::llround(v * 1e6);
  if (units == 0) return "0.0";
  const long long magnitude = units < 0 ? -units : units;
  char text[64];
  std::snprintf(text, sizeof text, "%s%lld.%06lld", units < 0 ? "-" : "", magnitude / 1000000,
                magnitude % 1000000);
  return text;
}

bool writeKernel(const Kernel& kernel, const std::string& folder) {
  std::string lower = kernel.name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string path = folder + "/jet_kernel_" + lower + ".cpp";
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
    return false;
  }
  std::fputs(generated_table_notice, file);
  std::fprintf(file,
               "#include <regdesc/descriptors/jet_kernels.h>\n\n"
               "namespace regdesc {\n\n"
               "// %s, sigma = 20 / 3, q = sigma^2, x = column - 20, y = row - 20; rounded to "
               "0.000001.\n"
               "const double %s[jet_kernel_side][jet_kernel_side] = {\n",
               kernel.formula, kernel.name);
  constexpr int per_line = 7;
  for (int row = 0; row < side; ++row) {
    std::fprintf(file, "    {");
    for (int column = 0; column < side; ++column) {
      const double x = column - centre, y = row - centre;
      const bool lineEnd = column + 1 == side || (column + 1) % per_line == 0;
      std::fprintf(file, "%s%s%s", microUnits(kernel.value(x, y)).c_str(),
                   column + 1 == side ? "" : ",", lineEnd ? "" : " ");
      if (lineEnd && column + 1 != side) std::fprintf(file, "\n     ");
    }
    std::fprintf(file, "}%s\n", row + 1 == side ? "" : ",");
  }
  std::fprintf(file, "};\n\n}  // namespace regdesc\n");
  return std::fclose(file) == 0;
}

}  // namespace

bool writeJetKernelTables(const std::string& folder) {
  for (const Kernel& kernel : kernels) {
    if (!writeKernel(kernel, folder)) return false;
  }
  return true;
}

}  // namespace regdesc::training
