# Entry points: make build, make run, make test (see README.md).
.PHONY: build run test bootstrap

bootstrap:
	scripts/bootstrap

build: bootstrap
	scripts/build

run:
	scripts/run

test:
	scripts/test
