#!/usr/bin/env python3
"""Turns service/openapi.yaml into the JSON the service serves: a C++ header holding it, and the plain file."""
import json
import sys

import yaml


def main():
    source, header, json_out = sys.argv[1:4]
    with open(source, encoding="utf-8") as f:
        document = yaml.safe_load(f)
    text = json.dumps(document, ensure_ascii=False, separators=(",", ":"))
    delimiter = "zkopenapi"
    if ")" + delimiter + '"' in text:
        sys.exit("the document contains the raw-string delimiter")
    with open(json_out, "w", encoding="utf-8") as f:
        f.write(text)
    with open(header, "w", encoding="utf-8") as f:
        f.write("// Generated from service/openapi.yaml at build time.\n#pragma once\n#include <string_view>\n")
        f.write("namespace zk::service {\ninline constexpr std::string_view kOpenApiJson = R\"" + delimiter + "(")
        f.write(text)
        f.write(")" + delimiter + "\";\n}  // namespace zk::service\n")


if __name__ == "__main__":
    main()
