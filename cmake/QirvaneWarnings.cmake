# Warnings for our own targets (not for generated moc code beyond what it already satisfies).
function(qirvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc takes the frame of a coroutine defined in an anonymous namespace (or using a type
    # of one) for a subobject of a type with external linkage and warns on every such
    # coroutine of a unity batch: a known false positive of gcc for coroutine frames, which
    # are never visible outside their file. clang has no such warning.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    # Optimised, gcc 12 warns that the storage of a std::optional (of a JSON value, a
    # list, a number) moved through a coroutine frame or a copy may be used
    # uninitialised, and that std::string's assignment of a literal may overlap itself:
    # both are known false positives of that compiler's inlining (clang, and gcc without
    # optimisation, find nothing), so they are left to the unoptimised and clang builds.
    if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-restrict)
    endif()
  endif()
endfunction()

# Qt headers that nearly every translation unit includes, precompiled once per target.
function(qirvane_pch target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QObject> <QtCore/QDateTime>
    <QtCore/QVariant> <QtCore/QPointer> <functional> <memory> <optional> <vector>)
endfunction()

function(qirvane_pch_widgets target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QObject> <QtCore/QDateTime>
    <QtCore/QVariant> <QtCore/QPointer> <QtGui/QPainter> <QtWidgets/QWidget>
    <functional> <memory> <optional> <vector>)
endfunction()
