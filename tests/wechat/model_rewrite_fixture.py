#!/usr/bin/python3
"""Writes a small network with every pattern the OCR model rewrites touch, as
it is (before.onnx) and rewritten (after.onnx), for model_rewrite_test.

    model_rewrite_fixture.py SCRIPTS_DIR OUT_DIR
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, sys.argv[1])
import fix_ocr_models as fix  # noqa: E402

out_dir = sys.argv[2]
rng = np.random.default_rng(7)
C = 8
nodes, inits = [], []


def const(value, name):
    inits.append(numpy_helper.from_array(np.asarray(value, np.float32), name))
    return name


def conv(x, name, kernel, pads, group, strides=(1, 1)):
    w = const(rng.standard_normal((C, C // group, kernel, kernel)) * 0.3, name + "_w")
    b = const(rng.standard_normal(C) * 0.1, name + "_b")
    nodes.append(
        helper.make_node(
            "Conv", [x, w, b], [name], name=name, kernel_shape=[kernel, kernel], pads=list(pads), group=group,
            strides=list(strides)
        )
    )
    return name


def scalar(op, x, value, name, first=False):
    k = const(value, name + "_k")
    nodes.append(helper.make_node(op, [k, x] if first else [x, k], [name], name=name))
    return name


def hardswish_block(x, name):
    """Affine, x * clip(x + 3, 0, 6) / 6, affine: the backbone's pattern."""
    z = scalar("Add", scalar("Mul", x, 1.3, name + "_a", first=True), 0.2, name + "_b")
    t = scalar("Add", z, 3.0, name + "_t")
    nodes.append(helper.make_node("Clip", [t], [name + "_c"], name=name + "_c", min=0.0, max=6.0))
    nodes.append(helper.make_node("Mul", [z, name + "_c"], [name + "_m"], name=name + "_m"))
    d = scalar("Div", name + "_m", 6.0, name + "_d")
    return scalar("Add", scalar("Mul", d, 0.7, name + "_s", first=True), -0.4, name + "_o")


x = "x"
x = hardswish_block(conv(x, "dw5", 5, (2, 2, 2, 2), C), "h1")  # depthwise 5x5, then into a 1x1
x = hardswish_block(conv(x, "pw", 1, (0, 0, 0, 0), 1), "h2")  # 1x1, then into a padded depthwise
x = conv(x, "dw5s", 5, (2, 2, 2, 2), C, strides=(2, 1))  # strided depthwise 5x5
nodes.append(helper.make_node("Identity", [x], ["y"], name="y"))

graph = helper.make_graph(
    nodes,
    "fixture",
    [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, C, 12, 20])],
    [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, C, 6, 20])],
    inits,
)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
model.ir_version = 6
onnx.save(model, os.path.join(out_dir, "before.onnx"))

before = len(model.graph.node)
fix.fold_scalar_steps(model.graph)
split = fix.split_depthwise_5x5(model.graph)
fix.prune(model.graph)
onnx.save(model, os.path.join(out_dir, "after.onnx"))
print(f"split {split}, nodes {before} -> {len(model.graph.node)}")


# The recognizer's sequence part, imported once for each width
# (seq_before_<W>.onnx, only with the vector fix OpenCV needs to run it at all)
# and rewritten once to run at every width (seq_after.onnx): a squeeze, a layer
# norm (means over the last axis, vectors over [1, T, C]) and a product.
T0, K = 20, 6
nodes, inits = [], []
nodes.append(helper.make_node("Squeeze", ["s"], ["sq"], name="sq", axes=[2]))
nodes.append(helper.make_node("Transpose", ["sq"], ["tr"], name="tr", perm=[0, 2, 1]))
nodes.append(helper.make_node("ReduceMean", ["tr"], ["mean"], name="mean", axes=[-1]))
nodes.append(helper.make_node("Sub", ["tr", "mean"], ["dev"], name="dev"))
nodes.append(helper.make_node("Pow", ["dev", const(2.0, "two")], ["sqr"], name="sqr"))
nodes.append(helper.make_node("ReduceMean", ["sqr"], ["var"], name="var", axes=[-1]))
nodes.append(helper.make_node("Add", ["var", const(1e-5, "eps")], ["vareps"], name="vareps"))
nodes.append(helper.make_node("Sqrt", ["vareps"], ["std"], name="std"))
nodes.append(helper.make_node("Div", ["dev", "std"], ["norm"], name="norm"))
nodes.append(helper.make_node("Mul", ["norm", const(rng.standard_normal(C), "gamma")], ["scaled"], name="scaled"))
nodes.append(helper.make_node("Add", ["scaled", const(rng.standard_normal(C), "beta")], ["shifted"], name="shifted"))
nodes.append(helper.make_node("MatMul", ["shifted", const(rng.standard_normal((C, K)), "proj")], ["z"], name="z"))
graph = helper.make_graph(
    nodes,
    "sequence",
    [helper.make_tensor_value_info("s", TensorProto.FLOAT, [1, C, 1, T0])],
    [helper.make_tensor_value_info("z", TensorProto.FLOAT, [1, "T", K])],
    inits,
)
seq = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
seq.ir_version = 6
for width in (8, 20, 36):
    each = onnx.ModelProto()
    each.CopyFrom(seq)
    fix.set_input_width(each, width)
    fix.wrap_vector_ops(each)
    onnx.save(each, os.path.join(out_dir, f"seq_before_{width}.onnx"))
fix.set_input_width(seq, fix.RECIPE_WIDTH)
print(f"means {fix.means_as_products(seq)}, squeezes {fix.squeezes_as_reshapes(seq)}")
fix.wrap_vector_ops(seq)
onnx.save(seq, os.path.join(out_dir, "seq_after.onnx"))
