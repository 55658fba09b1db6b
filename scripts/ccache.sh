# Sourced by the build scripts. Compiles go through ccache when it is installed, with paths
# under the tree taken relative to the build folder, so that a clone in another folder (CI's)
# reuses the objects of earlier builds of the same sources. A cold cache only costs time.
ccache_args=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=true
  # Qt Test's folders, which only QFINDTESTDATA reads (no test uses it), would make every test
  # object a miss in another folder.
  export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
  ccache_args=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
