# Entry points: make build, make run, make test, make package, make windows (see README.md).
.PHONY: build run test bootstrap package windows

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

windows: bootstrap
	scripts/build-windows
