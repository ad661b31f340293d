#!/usr/bin/python3
"""Rewrites the PP-OCRv4 detector and recognizer so that OpenCV 4.6's DNN
module can import and run them.

    fix_ocr_models.py SOURCE_DIR TARGET_DIR

Writes TARGET_DIR/det.onnx and TARGET_DIR/rec.onnx.
What OpenCV 4.6 trips over, and the rewrite for each:
- Clip with min/max as inputs (opset 11) does not import: they become attributes.
- Reshape whose target shape is computed from Shape at run time does not
  import: the shape becomes a constant, each dimension read at run time
  turning into 0 (copy) or -1 (infer).
- The recognizer's width is dynamic, which the importer rejects: the model is
  written for one width, and the engine gives it the width of each input
  when it imports it; OpenCV reshapes it to other widths after that.
- Mul/Add of a 1-D vector over a [N, T, C] tensor imports but fails on the
  first forward pass: the tensor is reshaped to [-1, C] around the operation
  and back to [1, -1, C], which holds for every width.
- The batch stays 1: OpenCV 4.6 fails on the attention block's 5-D
  transpose with a larger batch, so lines are recognised one at a time.

And for speed, with the same function:
- A depthwise 5x5 convolution becomes four depthwise 3x3 ones whose sum is the
  same (OpenCV 4.6 has a vector path only for 3x3: four times faster).
- x * clip(x + 3, 0, 6) / 6 stays as it is: OpenCV's own HardSwish and
  HardSigmoid are computed one value at a time, slower than these four steps,
  and a convolution with HardSwish fused into it is slower still.
- The scalar multiply-adds around each convolution (the learnable affine
  steps) go into the convolutions' weights and biases, and the hard-swish's
  division into the multiply after it: each of those steps is one more pass
  over a whole tensor.
"""

import itertools
import os
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference


def constants(graph):
    found = {i.name: numpy_helper.to_array(i) for i in graph.initializer}
    for n in graph.node:
        if n.op_type == "Constant":
            found[n.output[0]] = numpy_helper.to_array(n.attribute[0].t)
    return found


def producers(graph):
    return {o: n for n in graph.node for o in n.output}


def consumers(graph):
    found = {}
    for n in graph.node:
        for i in n.input:
            found.setdefault(i, []).append(n)
    return found


def attribute(node, name, default=None):
    for a in node.attribute:
        if a.name == name:
            return helper.get_attribute_value(a)
    return default


def prune(graph):
    """Drops nodes whose outputs nobody reads, then unread initializers."""
    while True:
        used = {i for n in graph.node for i in n.input} | {o.name for o in graph.output}
        dead = [n for n in graph.node if not any(o in used for o in n.output)]
        if not dead:
            break
        for n in dead:
            graph.node.remove(n)
    unread = [i for i in graph.initializer if i.name not in used]
    for i in unread:
        graph.initializer.remove(i)


def fix_clip(graph):
    c = constants(graph)
    for n in graph.node:
        if n.op_type == "Clip" and len(n.input) > 1:
            lo = float(c[n.input[1]]) if n.input[1] else -3.4e38
            hi = float(c[n.input[2]]) if len(n.input) > 2 and n.input[2] else 3.4e38
            del n.input[1:]
            n.attribute.extend([helper.make_attribute("min", lo), helper.make_attribute("max", hi)])


def shape_parts(name, c, prod, reshaped):
    """The dimensions a computed shape stands for: constants as they are, a
    slice of the reshaped tensor's own leading dimensions as 0 (copy), any
    other run-time dimension as -1."""
    if name in c:
        return [int(v) for v in np.atleast_1d(c[name])]
    n = prod[name]
    if n.op_type == "Cast":
        return shape_parts(n.input[0], c, prod, reshaped)
    if n.op_type == "Concat":
        return [d for i in n.input for d in shape_parts(i, c, prod, reshaped)]
    if n.op_type == "Slice":
        src = prod.get(n.input[0])
        while src is not None and src.op_type == "Cast":
            src = prod.get(src.input[0])
        starts, ends = attribute(n, "starts"), attribute(n, "ends")
        count = ends[0] - starts[0]
        if src is not None and src.op_type == "Shape" and src.input[0] == reshaped and starts[0] == 0:
            return [0] * count
        return [-1] * count
    raise ValueError(f"cannot make the shape {name} constant ({n.op_type})")


def fix_reshapes(graph):
    c = constants(graph)
    prod = producers(graph)
    for n in graph.node:
        if n.op_type != "Reshape" or n.input[1] in c:
            continue
        dims = shape_parts(n.input[1], c, prod, n.input[0])
        if dims.count(-1) > 1:
            raise ValueError(f"{n.name}: more than one unknown dimension {dims}")
        name = n.output[0] + "_fixed_shape"
        graph.initializer.append(numpy_helper.from_array(np.array(dims, dtype=np.int64), name))
        n.input[1] = name


def split_depthwise_5x5(graph):
    """Replaces each depthwise 5x5 convolution (padding 2, no dilation) by four
    depthwise 3x3 convolutions over the kernel's quarters and their sum. Each
    quarter takes its own rows and columns of the 5x5 kernel (the shared middle
    row and column go to the first); its asymmetric padding puts its taps where
    they were, so the sum is the same convolution, stride included."""
    c = constants(graph)
    nodes, count = [], 0
    for n in graph.node:
        kernel = c.get(n.input[1]) if n.op_type == "Conv" and len(n.input) > 1 else None
        if (
            kernel is None
            or kernel.ndim != 4
            or kernel.shape[1] != 1
            or attribute(n, "group", 1) != kernel.shape[0]
            or list(attribute(n, "kernel_shape", kernel.shape[2:])) != [5, 5]
            or list(attribute(n, "pads", [0, 0, 0, 0])) != [2, 2, 2, 2]
            or list(attribute(n, "dilations", [1, 1])) != [1, 1]
        ):
            nodes.append(n)
            continue
        base = n.name or f"depthwise5x5_{count}"
        bias = n.input[2] if len(n.input) > 2 and n.input[2] else None
        strides = list(attribute(n, "strides", [1, 1]))
        parts = []
        for k, (top, left) in enumerate([(0, 0), (0, 2), (2, 0), (2, 2)]):
            quarter = kernel[:, :, top : top + 3, left : left + 3].astype(np.float32)
            if top == 2:
                quarter[:, :, 0, :] = 0
            if left == 2:
                quarter[:, :, :, 0] = 0
            weights = f"{base}_quarter{k}_w"
            graph.initializer.append(numpy_helper.from_array(quarter, weights))
            inputs = [n.input[0], weights] + ([bias] if bias and k == 0 else [])
            pt, pl = 2 - top, 2 - left
            out = f"{base}_quarter{k}"
            nodes.append(
                helper.make_node(
                    "Conv",
                    inputs,
                    [out],
                    name=out,
                    kernel_shape=[3, 3],
                    pads=[pt, pl, 2 - pt, 2 - pl],
                    strides=strides,
                    dilations=[1, 1],
                    group=int(kernel.shape[0]),
                )
            )
            parts.append(out)
        nodes.append(helper.make_node("Add", parts[:2], [f"{base}_upper"], name=f"{base}_upper"))
        nodes.append(helper.make_node("Add", parts[2:], [f"{base}_lower"], name=f"{base}_lower"))
        nodes.append(helper.make_node("Add", [f"{base}_upper", f"{base}_lower"], [n.output[0]], name=base))
        count += 1
    del graph.node[:]
    graph.node.extend(nodes)
    return count


def scalar_operand(node, c):
    """(tensor input, value) of a Mul, Add or Div by one scalar constant."""
    tensors = [i for i in node.input if i not in c]
    scalars = [i for i in node.input if i in c and c[i].size == 1]
    if len(tensors) != 1 or len(scalars) != 1 or (node.op_type == "Div" and node.input[1] != scalars[0]):
        return None
    return tensors[0], float(c[scalars[0]].reshape(-1)[0])


def sole_consumer(graph, name):
    readers = [n for n in graph.node if name in n.input]
    if len(readers) != 1 or any(o.name == name for o in graph.output):
        return None
    return readers[0]


def conv_parameters(conv, c):
    weights = c[conv.input[1]]
    has_bias = len(conv.input) > 2 and conv.input[2]
    bias = c[conv.input[2]] if has_bias else np.zeros(weights.shape[0], np.float32)
    return weights, bias


FOLDED = itertools.count()


def set_conv_parameters(graph, conv, weights, bias):
    for k, value in ((1, weights), (2, bias)):
        name = f"{conv.output[0]}_folded{next(FOLDED)}"
        graph.initializer.append(numpy_helper.from_array(value.astype(np.float32), name))
        if k < len(conv.input):
            conv.input[k] = name
        else:
            conv.input.append(name)


def fold_affine_into_conv(graph):
    """Conv -> Mul(a) [-> Add(b)]: the convolution computes a * conv + b."""
    c = constants(graph)
    count = 0
    for conv in list(graph.node):
        if conv.op_type != "Conv" or conv.input[1] not in c or (len(conv.input) > 2 and conv.input[2] not in c):
            continue
        mul = sole_consumer(graph, conv.output[0])
        if mul is None or mul.op_type != "Mul" or scalar_operand(mul, c) is None:
            continue
        a, b, last = scalar_operand(mul, c)[1], 0.0, mul
        add = sole_consumer(graph, mul.output[0])
        if add is not None and add.op_type == "Add" and scalar_operand(add, c) is not None:
            b, last = scalar_operand(add, c)[1], add
        weights, bias = conv_parameters(conv, c)
        set_conv_parameters(graph, conv, weights * a, bias * a + b)
        out = last.output[0]
        graph.node.remove(mul)
        if last is not mul:
            graph.node.remove(last)
        for n in graph.node:
            for k, name in enumerate(n.input):
                if name == out:
                    n.input[k] = conv.output[0]
        count += 1
    return count


def fold_division_into_multiply(graph):
    """Div(x, q) -> Mul(m): one Mul(x, m / q)."""
    c = constants(graph)
    count = 0
    for div in list(graph.node):
        if div.op_type != "Div" or scalar_operand(div, c) is None:
            continue
        mul = sole_consumer(graph, div.output[0])
        if mul is None or mul.op_type != "Mul" or scalar_operand(mul, c) is None:
            continue
        x, q = scalar_operand(div, c)
        name = f"{mul.output[0]}_folded_scale"
        graph.initializer.append(numpy_helper.from_array(np.array(scalar_operand(mul, c)[1] / q, np.float32), name))
        mul.input[0], mul.input[1] = x, name
        graph.node.remove(div)
        count += 1
    return count


def fold_affine_into_next_conv(graph):
    """Mul(m) -> Add(d) -> Conv: the convolution's weights take m. Without
    padding d goes into its bias; with zero padding d cannot (the padded border
    would see it too), so one Add(d / m) stays in front of the convolution."""
    c = constants(graph)
    count = 0
    for mul in list(graph.node):
        if mul.op_type != "Mul" or scalar_operand(mul, c) is None:
            continue
        x, m = scalar_operand(mul, c)
        add = sole_consumer(graph, mul.output[0])
        if add is None or add.op_type != "Add" or scalar_operand(add, c) is None:
            continue
        d = scalar_operand(add, c)[1]
        conv = sole_consumer(graph, add.output[0])
        if (
            conv is None
            or conv.op_type != "Conv"
            or conv.input[0] != add.output[0]
            or conv.input[1] not in c
            or (len(conv.input) > 2 and conv.input[2] not in c)
        ):
            continue
        weights, bias = conv_parameters(conv, c)
        if all(p == 0 for p in attribute(conv, "pads", [0, 0, 0, 0])):
            per_output = weights.reshape(weights.shape[0], -1).sum(axis=1)
            set_conv_parameters(graph, conv, weights * m, bias + d * per_output)
            conv.input[0] = x
            graph.node.remove(mul)
            graph.node.remove(add)
        elif abs(m) > 1e-6:
            set_conv_parameters(graph, conv, weights * m, bias)
            name = f"{add.output[0]}_folded_shift"
            graph.initializer.append(numpy_helper.from_array(np.array(d / m, np.float32), name))
            add.input[0], add.input[1] = x, name
            graph.node.remove(mul)
        else:
            continue
        count += 1
    return count


def fold_scalar_steps(graph):
    fold_affine_into_conv(graph)
    fold_division_into_multiply(graph)
    fold_affine_into_next_conv(graph)


RECIPE_WIDTH = 320


def set_input_width(model, width):
    dims = model.graph.input[0].type.tensor_type.shape.dim
    dims[0].dim_value = 1
    dims[3].dim_value = width


def wrap_vector_ops(model):
    """Reshapes [1, T, C] around Mul/Add with a 1-D vector of C values."""
    graph = model.graph
    shapes = inferred_shapes(model)
    c = constants(graph)
    nodes, k = [], 0
    for n in graph.node:
        vec = [i for i in n.input if i in c and c[i].ndim == 1 and c[i].size > 1]
        if n.op_type not in ("Mul", "Add") or not vec:
            nodes.append(n)
            continue
        x = [i for i in n.input if i not in c][0]
        shape = shapes.get(x)
        if shape is None or len(shape) != 3 or shape[0] != 1:
            raise ValueError(f"{n.name}: unknown shape of {x}: {shape}")
        size = c[vec[0]].size
        flat_shape, back_shape = f"vecfix{k}_flat_shape", f"vecfix{k}_back_shape"
        graph.initializer.extend(
            [
                numpy_helper.from_array(np.array([-1, size], np.int64), flat_shape),
                numpy_helper.from_array(np.array([1, -1, size], np.int64), back_shape),
            ]
        )
        flat, result = f"vecfix{k}_flat", f"vecfix{k}_result"
        nodes.append(helper.make_node("Reshape", [x, flat_shape], [flat], name=f"vecfix{k}_in"))
        out = n.output[0]
        n.input[list(n.input).index(x)] = flat
        n.output[0] = result
        nodes.append(n)
        nodes.append(helper.make_node("Reshape", [result, back_shape], [out], name=f"vecfix{k}_out"))
        k += 1
    del graph.node[:]
    graph.node.extend(nodes)


def inferred_shapes(model, width=None):
    """Every tensor's dimensions, for the model as it is or at another width."""
    if width is not None:
        probe = onnx.ModelProto()
        probe.CopyFrom(model)
        set_input_width(probe, width)
        model = probe
    inferred = shape_inference.infer_shapes(model).graph
    tensors = list(inferred.value_info) + list(inferred.output)
    return {v.name: [d.dim_value for d in v.type.tensor_type.shape.dim] for v in tensors}


def squeezes_as_reshapes(model):
    """Squeeze becomes a Reshape to its output shape, -1 where that shape
    follows the width: OpenCV's importer turns a Squeeze into a reshape fixed
    to the width it imports."""
    graph = model.graph
    narrow, wide = inferred_shapes(model, RECIPE_WIDTH), inferred_shapes(model, 2 * RECIPE_WIDTH)
    count = 0
    for n in graph.node:
        if n.op_type != "Squeeze":
            continue
        a, b = narrow.get(n.output[0]), wide.get(n.output[0])
        if a is None or b is None or len(a) != len(b):
            raise ValueError(f"{n.name}: unknown output shape")
        dims = [x if x == y else -1 for x, y in zip(a, b)]
        if dims.count(-1) > 1:
            raise ValueError(f"{n.name}: more than one dimension follows the width {dims}")
        shape = f"{n.name}_shape"
        graph.initializer.append(numpy_helper.from_array(np.array(dims, np.int64), shape))
        n.op_type = "Reshape"
        n.input.append(shape)
        del n.attribute[:]
        count += 1
    return count


def means_as_products(model):
    """ReduceMean over the last axis of [1, T, C] (the layer norms) becomes a
    product with a [C, 1] column of 1/C: OpenCV's importer turns a ReduceMean
    into reshapes fixed to the width it imports, a product holds for every
    width."""
    graph = model.graph
    shapes = inferred_shapes(model)
    count = 0
    for n in graph.node:
        if n.op_type != "ReduceMean":
            continue
        shape = shapes.get(n.input[0])
        if shape is None or len(shape) != 3 or list(attribute(n, "axes", [])) not in ([-1], [2]):
            continue
        if attribute(n, "keepdims", 1) != 1:
            raise ValueError(f"{n.name}: a mean without its axis kept")
        column = f"{n.name}_column"
        graph.initializer.append(numpy_helper.from_array(np.full((shape[2], 1), 1.0 / shape[2], np.float32), column))
        n.op_type = "MatMul"
        n.input.append(column)
        del n.attribute[:]
        count += 1
    return count


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: fix_ocr_models.py SOURCE_DIR TARGET_DIR")
    source, target = sys.argv[1], sys.argv[2]
    os.makedirs(target, exist_ok=True)

    det = onnx.load(os.path.join(source, "ch_PP-OCRv4_det_infer.onnx"))
    fix_clip(det.graph)
    fold_scalar_steps(det.graph)
    split_depthwise_5x5(det.graph)
    prune(det.graph)
    onnx.save(det, os.path.join(target, "det.onnx"))

    rec = onnx.load(os.path.join(source, "ch_PP-OCRv4_rec_infer.onnx"))
    fix_clip(rec.graph)
    fix_reshapes(rec.graph)
    prune(rec.graph)
    # Shape inference needs a width; OpenCV reshapes the model to each line's.
    set_input_width(rec, RECIPE_WIDTH)
    means_as_products(rec)
    squeezes_as_reshapes(rec)
    wrap_vector_ops(rec)
    fold_scalar_steps(rec.graph)
    split_depthwise_5x5(rec.graph)
    prune(rec.graph)
    onnx.save(rec, os.path.join(target, "rec.onnx"))


if __name__ == "__main__":
    main()
