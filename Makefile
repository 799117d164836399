# The way in: `make run` starts Lumiscribe, `make test` runs every suite.
.PHONY: run test bench fuzz build dist deb image setup clean

setup:
	@scripts/setup

build: setup
	@scripts/build native win

run: setup
	@scripts/run

test: setup
	@scripts/test

# lumiscribe-VERSION-win64.zip: the program, the Windows OCR server and its
# models, unzipped and started with one double-click.
dist: setup
	@scripts/dist >/dev/null

# lumiscribe-ocr-server_VERSION_amd64.deb: the OCR server, its learned text
# engine, systemd unit and nginx site as a Debian package; says its installed
# size (docs/cluster.md).
deb: setup
	@scripts/deb >/dev/null

# lumiscribe-ocr-server:VERSION in podman's store, from Debian packages
# (docs/cluster.md).
image: setup
	@scripts/image >/dev/null

bench: setup
	@scripts/bench

fuzz: setup
	@scripts/build fuzz
	@scripts/fuzz --runs 10000000

clean:
	rm -rf build
