# Warnings for our own targets (not for generated moc code beyond what it already satisfies).
function(qirvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc takes the frame of a coroutine defined in an anonymous namespace (or using a type
    # of one) for a subobject of a type with external linkage and warns on every such
    # coroutine of a unity batch: a known false positive of gcc for coroutine frames, which
    # are never visible outside their file. clang has no such warning.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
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
