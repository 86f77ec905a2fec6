#!/usr/bin/env python3
"""Checks recorded answers of the service (one JSON line each: method, path, status, contentType, body) against
service/openapi.yaml: every JSON answer must match the schema the document gives for its route and status.

usage: check_answers.py openapi.yaml answers.jsonl
Exit 1 when an answer breaks its schema, comes with a success status the document does not list, or is not JSON
where the document says JSON.
"""
import json
import sys
from urllib.parse import urlsplit

import jsonschema
import yaml

API_PREFIX = "/api"


def load_document(path):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def resolve(document, node):
    while isinstance(node, dict) and "$ref" in node and len(node) == 1:
        target = document
        for part in node["$ref"].lstrip("#/").split("/"):
            target = target[part]
        node = target
    return node


class Routes:
    """The document's paths, matched the way the service's router matches: literal segments beat parameters."""

    def __init__(self, document):
        self.routes = []
        for template, item in document["paths"].items():
            segments = [s for s in template.split("/") if s]
            literal = sum(1 for s in segments if not s.startswith("{"))
            self.routes.append((literal, template, segments, item))
        self.routes.sort(key=lambda r: -r[0])

    def find(self, path):
        wanted = [s for s in path.split("/") if s]
        for _, template, segments, item in self.routes:
            if len(segments) == len(wanted) and all(
                    s.startswith("{") or s == w for s, w in zip(segments, wanted)):
                return template, item
        return None, None


def schema_validator(document, schema):
    # References point into the document's components, so they travel along with each schema.
    root = {"components": document.get("components", {}), "allOf": [schema]}
    return jsonschema.Draft202012Validator(root)


def main():
    document_path, answers_path = sys.argv[1:3]
    document = load_document(document_path)
    jsonschema.Draft202012Validator.check_schema({"components": document.get("components", {})})
    routes = Routes(document)
    error_schema = {"$ref": "#/components/schemas/Error"}
    validators = {}

    def validator_for(key, schema):
        if key not in validators:
            validators[key] = schema_validator(document, schema)
        return validators[key]

    failures, checked, undocumented_errors = [], 0, {}
    try:
        answers = open(answers_path, encoding="utf-8")
    except FileNotFoundError:
        print("check_answers: no answers were recorded")
        return 1
    with answers:
        for number, line in enumerate(answers, 1):
            answer = json.loads(line)
            path = urlsplit(answer["path"]).path
            if path != API_PREFIX and not path.startswith(API_PREFIX + "/"):
                continue
            method, status = answer["method"].lower(), answer["status"]
            if status in (502, 503, 504) and "text/html" in answer.get("contentType", ""):
                continue  # a proxy in front speaking for a stopped instance, not the service
            where = f"line {number}: {answer['method']} {answer['path']} -> {status}"
            template, item = routes.find(path[len(API_PREFIX):])
            operation = item.get(method) if item else None
            response = None
            if operation:
                response = resolve(document, operation.get("responses", {}).get(str(status)))
            if response is None:
                if status < 400:
                    failures.append(f"{where}: the document lists no such answer")
                    continue
                # Answers of the HTTP layer itself (unknown route, wrong method, bad JSON, busy, too large).
                key = f"{answer['method']} {template or '(no route)'} {status}"
                undocumented_errors[key] = undocumented_errors.get(key, 0) + 1
                schema_key, schema = "error", error_schema
            else:
                content = response.get("content")
                if not content:
                    if answer["body"]:
                        failures.append(f"{where}: the document says no body, got {answer['body'][:200]!r}")
                    checked += 1
                    continue
                media = content.get("application/json")
                if media is None:
                    continue
                schema_key, schema = f"{template} {method} {status}", media.get("schema", {})
            if "application/json" not in answer.get("contentType", ""):
                failures.append(f"{where}: not JSON ({answer.get('contentType')!r})")
                continue
            try:
                body = json.loads(answer["body"])
            except ValueError:
                failures.append(f"{where}: the body is not JSON: {answer['body'][:200]!r}")
                continue
            errors = sorted(validator_for(schema_key, schema).iter_errors(body), key=lambda e: list(e.path))
            checked += 1
            if errors:
                e = errors[0]
                failures.append(f"{where}: {e.message[:300]} at /{'/'.join(map(str, e.path))}")
    for failure in failures[:50]:
        print("check_answers:", failure)
    if undocumented_errors:
        print("check_answers: error answers outside the operations' lists (checked against Error):")
        for key, count in sorted(undocumented_errors.items()):
            print(f"  {key}: {count}")
    print(f"check_answers: {checked} answers checked, {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
