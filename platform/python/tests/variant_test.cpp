#include <optional>

#include "pyengine/variant_conversion.h"
#include "python_test_support.h"

namespace {

using pyengine::ConversionError;
using pyengine::Ref;
using pyengine::Variant;

using VariantConversion = EngineTest;

TEST_F(VariantConversion, ScriptObjectsConvertByTheRules) {
  engine().ExecStrings({"import numpy", "loop = []", "loop.append(loop)"});
  using Array = Variant::Array;
  struct Case {
    const char* expression;
    std::optional<Variant> expected;  // none: a conversion error
  };
  const Case cases[] = {
      {"None", Variant(0)},
      {"True", Variant(1)},
      {"-2147483648", Variant(int32_t(-2147483648LL))},
      {"2147483647", Variant(2147483647)},
      {"2147483648", std::nullopt},
      {"-2**40", std::nullopt},
      {"1024.0", Variant(1024.0)},
      {"'abc'", Variant("abc")},
      {"'caf\\xe9 \\u20ac'", Variant("caf\xe9 ?")},
      {"b'raw'", Variant("raw")},
      {"()", Variant(Array{})},
      {"(1, 2.5, 'a', None)", Variant(Array{1, 2.5, "a", 0})},
      {"[1, [2, (3,)]]", Variant(Array{1, Array{2, Array{3}}})},
      {"numpy.arange(3, dtype=numpy.int32)", Variant(Array{0, 1, 2})},
      {"numpy.array([0.5, -1.0])", Variant(Array{0.5, -1.0})},
      {"numpy.zeros((2, 2))", std::nullopt},
      {"numpy.int64(-7)", Variant(-7)},
      {"numpy.int64(2**33)", std::nullopt},
      {"numpy.float32(0.25)", Variant(0.25)},
      {"{}", std::nullopt},
      {"object()", std::nullopt},
      {"1j", std::nullopt},
      {"loop", std::nullopt},
  };
  for (const Case& c : cases) {
    Ref object = Eval(c.expression);
    ASSERT_TRUE(object) << c.expression;
    if (c.expected) {
      EXPECT_EQ(pyengine::ToVariant(object.Get()), *c.expected) << c.expression;
    } else {
      EXPECT_THROW(pyengine::ToVariant(object.Get()), ConversionError) << c.expression;
    }
    EXPECT_EQ(PyErr_Occurred(), nullptr) << c.expression;
  }
}

TEST_F(VariantConversion, FloatTextIsTheFifteenDigitGeneralFormPythonGives) {
  const char* values[] = {"1024.0", "0.1", "1e20", "-2.5e-7", "123456789012345678.0", "1.0/3", "0.0"};
  for (const char* value : values) {
    Variant real = pyengine::ToVariant(Eval(value).Get());
    EXPECT_EQ(real.AsString(), EvalText("'%.15g' % (" + std::string(value) + ")")) << value;
  }
  EXPECT_EQ(Variant(1024.0).AsString(), "1024");
  EXPECT_EQ(Variant(-42).AsString(), "-42");
  EXPECT_EQ(Variant("text").AsString(), "text");
  EXPECT_THROW(Variant(Variant::Array{}).AsString(), ConversionError);
}

TEST_F(VariantConversion, NumbersConvertBetweenKindsWithChecks) {
  struct Case {
    Variant value;
    std::optional<int32_t> integer;
    std::optional<double> real;
    std::optional<bool> flag;
  };
  const Case cases[] = {
      {Variant(7), 7, 7.0, true},
      {Variant(0), 0, 0.0, false},
      {Variant(2.5), 2, 2.5, true},  // ties to even
      {Variant(3.5), 4, 3.5, true},
      {Variant(-3.7), -4, -3.7, true},
      {Variant(3e9), std::nullopt, 3e9, true},
      {Variant("12"), std::nullopt, std::nullopt, std::nullopt},
      {Variant(Variant::Array{1}), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.integer) EXPECT_EQ(c.value.AsInteger(), *c.integer);
    else EXPECT_THROW(c.value.AsInteger(), ConversionError);
    if (c.real) EXPECT_EQ(c.value.AsDouble(), *c.real);
    else EXPECT_THROW(c.value.AsDouble(), ConversionError);
    if (c.flag) EXPECT_EQ(c.value.AsBool(), *c.flag);
    else EXPECT_THROW(c.value.AsBool(), ConversionError);
  }
  EXPECT_THROW(Variant(std::nan("")).AsInteger(), ConversionError);
  Variant items(Variant::Array{1, "b"});
  EXPECT_EQ(items.Item(1), Variant("b"));
  EXPECT_THROW(items.Item(2), ConversionError);
  EXPECT_THROW(Variant(5).Item(0), ConversionError);
}

TEST_F(VariantConversion, VariantsBecomeScriptObjects) {
  Ref tuple = pyengine::MakeArgs({Variant(1), Variant(2.5), Variant("\xb5"), Variant(Variant::Array{3, "x"})});
  ASSERT_TRUE(tuple);
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  ASSERT_EQ(PyDict_SetItemString(globals, "made", tuple.Get()), 0);
  EXPECT_EQ(EvalText("made == (1, 2.5, '\\xb5', (3, 'x'))"), "True");
  EXPECT_EQ(EvalText("[type(v).__name__ for v in made]"), "['int', 'float', 'str', 'tuple']");
}

TEST_F(VariantConversion, ReleasingAReferenceLowersTheCount) {
  engine().ExecStrings({"held = object()"});
  Ref held = Eval("held");
  Py_ssize_t counted = Py_REFCNT(held.Get());
  {
    Ref second = Ref::Borrow(held.Get());
    EXPECT_EQ(Py_REFCNT(held.Get()), counted + 1);
    Ref moved = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(Py_REFCNT(held.Get()), counted + 1);
  }
  EXPECT_EQ(Py_REFCNT(held.Get()), counted);
  held.Release();
  EXPECT_FALSE(held);
}

}  // namespace
