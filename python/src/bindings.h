// The extension module _regdesc: one bind function per library module, each in a file
// of its own (images, features, describing, segments, detectors, matching, evaluation,
// drawing; batch, the tool's batch jobs), called by module.cpp. Adding a module's
// functions is a new bind file and one line in module.cpp. No binding redirects the
// process's standard streams: the library's lines go to streams each call owns, so calls
// run side by side on threads without the GIL.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <sstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace regdesc::python {

namespace py = pybind11;

void bindImages(py::module_& module);
void bindFeatures(py::module_& module);
void bindDescribing(py::module_& module);
void bindSegments(py::module_& module);
void bindDetectors(py::module_& module);
void bindMatching(py::module_& module);
void bindEvaluation(py::module_& module);
void bindDrawing(py::module_& module);
void bindBatch(py::module_& module);
void bindInterchange(py::module_& module);
void bindVerification(py::module_& module);

// A NumPy array over the samples of a vector, which the array then owns: no copy.
template <class T>
py::array_t<T> arrayOf(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule release(owned, [](void* held) { delete static_cast<std::vector<T>*>(held); });
  return py::array_t<T>(std::move(shape), owned->data(), release);
}

// Raises OSError with message (files that cannot be read or written).
[[noreturn]] void raiseOSError(const std::string& message);
// Raises the OSError subclass that fits why path cannot be read (FileNotFoundError,
// PermissionError, IsADirectoryError), its text message and the reason; a plain
// OSError with message when the file itself looks readable.
[[noreturn]] void raiseFileError(const std::string& message, const std::string& path);

// Raises one UserWarning of the lines of text joined by blanks (none for empty text).
void warnLines(const std::string& text);

// Checks a count argument (threads): a whole number in 0 .. most; ValueError
// "invalid value for NAME: VALUE" otherwise.
int countArgument(const char* name, long long value, long long most);

// A real-number argument (int, float or a NumPy scalar); TypeError "NAME must be a
// number, not TYPE" for anything else (strings, None, booleans).
double realArgument(const char* name, const py::handle& value);

// The name of a value's type, for messages ("str", "float", "bool_").
std::string typeName(const py::handle& value);

// A whole-number argument (anything with __index__); TypeError "NAME must be a whole
// number, not TYPE" otherwise.
long long wholeArgument(const char* name, const py::handle& value);

// A float argument that must be finite and positive (or at least 0 when zeroAllowed).
float positiveArgument(const char* name, double value, bool zeroAllowed);

// A 2-D array of doubles with exactly columns columns (rows may be 0), converted from
// any real numeric array or nested sequence; TypeError or ValueError naming what when it
// is not one.
py::array_t<double, py::array::c_style> realMatrix(const py::handle& object, py::ssize_t columns,
                                                  const char* what);

// A 2-D float32 array of rows rows (any columns; any rows when rows < 0), converted
// like realMatrix; None gives rows x 0 (when rows >= 0).
py::array_t<float, py::array::c_style> floatMatrix(const py::handle& object, py::ssize_t rows,
                                                  const char* what);

}  // namespace regdesc::python
