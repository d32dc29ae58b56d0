// Builders and an exact dump for stream tests.
#pragma once

#include "stream/objectstream.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace pl::stream::test {

// Everything that tells two trees apart, types and the bits of reals included,
// as readable text: trees are equal exactly when their dumps are, and a failed
// comparison shows where they differ.
std::string dump(const Value& v);
std::string dump(const ObjectNode& o);

Value extended(long double v);
Value doubleValue(double v);
Value single(float v);
Value date(double v);
Value currency(std::int64_t scaled);
Value nil();
Value wide(std::u16string_view text); // always a WString
Value utf8(std::string_view text);
Value list(std::vector<Value> items);
Value collection(std::vector<CollectionItem> items);
CollectionItem item(std::vector<Property> props);
CollectionItem item(std::int64_t index, std::vector<Property> props);

ObjectNode object(std::string className, std::string name, std::vector<Property> props = {},
                  std::vector<ObjectNode> children = {});

// Test texts are written with "\n"; the writer ends lines with CR LF.
std::string crlf(std::string_view text);

// A document of one object "object A: T" holding one property P with `v`.
ObjectNode withProperty(Value v);
// The text a single property line of withProperty() is expected to produce.
std::string documentWith(std::string_view valueText);

// The bytes of a file, as stored.
std::string readFile(const std::string& path);

} // namespace pl::stream::test
