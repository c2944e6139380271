// The extension module _regdesc and the argument checks its bind files share.
#include <cmath>
#include <cstring>
#include <sstream>

#include <regdesc/support/regular_file.h>

#include "bindings.h"

namespace regdesc::python {

// Holds the error raising and argument checking that the bind functions share, and assembles the
// module from them. The raise functions set a Python exception and throw error_already_set, which
// pybind11 hands back to the interpreter, so they do not return and need the GIL. The scalar
// checks turn Python numbers into C++ ones or raise an error naming the argument. The matrix
// checks go through matrixOf, which settles element type and rank before realMatrix and
// floatMatrix compare the dimensions.
void raiseOSError(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

void raiseFileError(const std::string& message, const std::string& path) {
  // OSError(errno, text, filename) becomes FileNotFoundError, PermissionError or
  // IsADirectoryError by the errno, as Python's own open() raises them.
  const int code = fileProblemCode(path.c_str());
  // Without a usable errno there is no subclass to choose, so a plain OSError carries the message.
  if (code <= 0) raiseOSError(message);
  const std::string reason = std::strerror(code);
  // The system's reason is added only if the message lacks it, so that "No such file or directory"
  // does not appear twice.
  const std::string text =
      message.find(reason) == std::string::npos ? message + ": " + reason : message;
  PyErr_SetObject(PyExc_OSError, py::make_tuple(code, text, path).ptr());
  throw py::error_already_set();
}

// Joins the non-empty lines with spaces into one warning: "a", an empty line and "b" become "a b".
// Text with no such line gives no warning.
void warnLines(const std::string& text) {
  std::istringstream lines(text);
  std::string line, message;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    message += (message.empty() ? "" : " ") + line;
  }
  if (message.empty()) return;
  // The result is non-zero when the warning filters turn warnings into errors; the exception is
  // then already set and has to be passed on.
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
}

// The range test comes before the narrowing, so most must itself fit in an int for the cast to
// keep the value.
int countArgument(const char* name, long long value, long long most) {
  if (value < 0 || value > most)
    throw py::value_error(std::string("invalid value for ") + name + ": " + std::to_string(value));
  return static_cast<int>(value);
}

std::string typeName(const py::handle& value) {
  return py::str(py::type::handle_of(value).attr("__name__"));
}

double realArgument(const char* name, const py::handle& value) {
  // bool is a subclass of int and would pass as an index, so it is refused first. The numbers
  // module is consulted last, for types such as Fraction.
  if (PyBool_Check(value.ptr()) || !(PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()) ||
                                     py::isinstance(value, py::module_::import("numbers").attr("Real"))))
    throw py::type_error(std::string(name) + " must be a number, not " + typeName(value));
  const double number = PyFloat_AsDouble(value.ptr());
  // -1.0 is both the error mark and a valid number; only a pending exception tells them apart.
  if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return number;
}

long long wholeArgument(const char* name, const py::handle& value) {
  if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be a whole number, not " + typeName(value));
  // PyNumber_Index returns a new reference; the temporary object owns it until the conversion is
  // done.
  const long long number = PyLong_AsLongLong(py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr())).ptr());
  if (number == -1 && PyErr_Occurred()) {
    // An integer outside long long, such as 2**70, raises OverflowError here; it is replaced by
    // the ValueError that other out-of-range arguments get.
    PyErr_Clear();
    throw py::value_error(std::string("invalid value for ") + name + ": " + std::string(py::str(value)));
  }
  return number;
}

float positiveArgument(const char* name, double value, bool zeroAllowed) {
  const auto single = static_cast<float>(value);
  // Tested after narrowing, as float can change the verdict: 1e39 becomes infinite and is refused,
  // and 1e-50 becomes 0, which passes only with zeroAllowed.
  if (!std::isfinite(single) || single < 0 || (!zeroAllowed && single == 0))
    throw py::value_error(std::string("invalid value for ") + name + ": " +
                          std::string(py::str(py::float_(value))));
  return single;
}

namespace {

// Converts object to a 2-D C-contiguous array of T: real numbers only (no booleans,
// complex numbers, strings or objects).
template <class T>
py::array_t<T, py::array::c_style> matrixOf(const py::handle& object, const char* what) {
  const py::module_ numpy = py::module_::import("numpy");
  py::array array;
  try {
    array = numpy.attr("asarray")(object);
  } catch (py::error_already_set&) {
    throw py::type_error(std::string(what) + " must be an array of numbers");
  }
  // Kinds f, i and u are floating, signed and unsigned numbers of any width. Booleans (b), complex
  // numbers (c) and objects (O) are stopped here, since forcecast below would convert some of them
  // silently.
  const char kind = array.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u')
    throw py::type_error(std::string(what) + " must hold real numbers, not " +
                         std::string(py::str(array.dtype())));
  if (array.ndim() != 2)
    throw py::value_error(std::string(what) + " must be a 2-dimensional array, not " +
                          std::to_string(array.ndim()) + "-dimensional");
  // Converts to T even where precision is lost, and copies if needed so that data() runs row by
  // row without gaps.
  return py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(array);
}

}  // namespace

py::array_t<double, py::array::c_style> realMatrix(const py::handle& object, py::ssize_t columns,
                                                  const char* what) {
  auto matrix = matrixOf<double>(object, what);
  if (matrix.shape(1) != columns)
    throw py::value_error(std::string(what) + " must have " + std::to_string(columns) +
                          " columns, not " + std::to_string(matrix.shape(1)));
  return matrix;
}

py::array_t<float, py::array::c_style> floatMatrix(const py::handle& object, py::ssize_t rows,
                                                  const char* what) {
  // A negative rows accepts any row count. None then falls through to matrixOf, where it becomes
  // an object array and is refused; with a known count it stands for rows of length 0.
  if (object.is_none() && rows >= 0)
    return py::array_t<float, py::array::c_style>(std::vector<py::ssize_t>{rows, 0});
  auto matrix = matrixOf<float>(object, what);
  if (rows >= 0 && matrix.shape(0) != rows)
    throw py::value_error(std::string(what) + " must have " + std::to_string(rows) + " rows, not " +
                          std::to_string(matrix.shape(0)));
  return matrix;
}

}  // namespace regdesc::python

// The name given here must match the file name of the built extension, or Python cannot find its
// init function.
PYBIND11_MODULE(_regdesc, module) {
  module.doc() = "Local image descriptors for image regions: the regdesc library on NumPy arrays.";
  module.attr("version") = REGDESC_VERSION;
  regdesc::python::bindImages(module);
  regdesc::python::bindFeatures(module);
  regdesc::python::bindDescribing(module);
  regdesc::python::bindSegments(module);
  regdesc::python::bindDetectors(module);
  regdesc::python::bindMatching(module);
  regdesc::python::bindEvaluation(module);
  regdesc::python::bindDrawing(module);
  regdesc::python::bindBatch(module);
  regdesc::python::bindInterchange(module);
  regdesc::python::bindVerification(module);
}
