# Entry points: make build, make run, make test, make package (see README.md).
.PHONY: build run test bootstrap package

bootstrap:
	scripts/bootstrap

build: bootstrap
	scripts/build

run:
	scripts/run

test:
	scripts/test

package: bootstrap
	scripts/package
