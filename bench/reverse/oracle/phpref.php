<?php
// PHP's own view of a tree for oracle.py.
//
//   php phpref.php scan FILE...            which classes each file declares
//   php phpref.php reflect MAP.json FILE   the declared classes of FILE as
//                                          PHP's reflection sees them
//
// scan prints {file: [qualified name, ...]} from PHP's tokenizer. reflect
// loads FILE's classes through an autoloader over MAP (qualified name to
// file) and prints {qualified name: {kind, line, fields, methods}}: the
// properties and constants the class itself declares (name: type text, ""
// when untyped) and its own methods (name: [[parameter type texts]]), not
// those a used trait brings in. A class whose parents cannot be loaded ends
// the process with an error: the file does not load alone.

error_reporting(E_ALL & ~E_DEPRECATED & ~E_USER_DEPRECATED & ~E_NOTICE & ~E_WARNING);

function declared_classes(string $file): array
{
    $tokens = token_get_all(file_get_contents($file));
    $out = [];
    $space = '';
    $previous = null;
    $n = count($tokens);
    for ($i = 0; $i < $n; $i++) {
        $t = $tokens[$i];
        if (!is_array($t)) {
            $previous = $t;
            continue;
        }
        if (in_array($t[0], [T_WHITESPACE, T_COMMENT, T_DOC_COMMENT], true)) {
            continue;
        }
        if ($t[0] === T_NAMESPACE && $previous !== '\\' && !(is_array($previous) && $previous[0] === T_DOUBLE_COLON)) {
            $name = '';
            for ($j = $i + 1; $j < $n; $j++) {
                $u = $tokens[$j];
                if ($u === ';' || $u === '{') {
                    break;
                }
                if (is_array($u) && in_array($u[0], [T_STRING, T_NAME_QUALIFIED], true)) {
                    $name .= $u[1];
                } elseif (is_array($u) && $u[0] === T_NS_SEPARATOR) {
                    $name .= '\\';
                } elseif (!is_array($u) || $u[0] !== T_WHITESPACE) {
                    $name = null; // namespace\name(): an expression
                    break;
                }
            }
            if ($name !== null) {
                $space = $name;
            }
        }
        $declares = [T_CLASS, T_INTERFACE, T_TRAIT];
        if (defined('T_ENUM')) {
            $declares[] = T_ENUM;
        }
        if (in_array($t[0], $declares, true)) {
            $after = is_array($previous) ? $previous[0] : $previous;
            if (!in_array($after, [T_DOUBLE_COLON, T_NEW, T_OBJECT_OPERATOR, T_NULLSAFE_OBJECT_OPERATOR], true)) {
                for ($j = $i + 1; $j < $n && is_array($tokens[$j]) && $tokens[$j][0] === T_WHITESPACE; $j++) {
                }
                if ($j < $n && is_array($tokens[$j]) && $tokens[$j][0] === T_STRING) {
                    $out[] = ($space === '' ? '' : $space . '\\') . $tokens[$j][1];
                }
            }
        }
        $previous = $t;
    }
    return $out;
}

function type_text(?ReflectionType $t): string
{
    return $t === null ? '' : (string)$t;
}

function trait_members(ReflectionClass $c, array &$props, array &$consts): void
{
    foreach ($c->getTraits() as $t) {
        foreach ($t->getProperties() as $p) {
            $props[$p->getName()] = true;
        }
        foreach ($t->getReflectionConstants() as $k) {
            $consts[$k->getName()] = true;
        }
        trait_members($t, $props, $consts);
    }
}

function reflect(string $name, string $file): ?array
{
    if (!class_exists($name, false) && !interface_exists($name, false) && !trait_exists($name, false) &&
        !(function_exists('enum_exists') && enum_exists($name, false))) {
        return null;
    }
    $c = new ReflectionClass($name);
    if (realpath($c->getFileName()) !== realpath($file)) {
        return null; // declared under a condition, and taken from elsewhere
    }
    $kind = $c->isInterface() ? 'interface' : ($c->isTrait() ? 'trait' : ($c->isEnum() ? 'enum' : 'class'));
    $fromTraits = [];
    $constFromTraits = [];
    trait_members($c, $fromTraits, $constFromTraits);
    $fields = [];
    foreach ($c->getProperties() as $p) {
        if ($p->getDeclaringClass()->getName() === $c->getName() && !isset($fromTraits[$p->getName()])) {
            $fields[$p->getName()] = type_text($p->getType());
        }
    }
    foreach ($c->getReflectionConstants() as $k) {
        if ($k->getDeclaringClass()->getName() === $c->getName() && !isset($constFromTraits[$k->getName()])) {
            // written "const X = ...": const is the member's type text
            $fields[$k->getName()] = 'const';
        }
    }
    $methods = [];
    foreach ($c->getMethods() as $m) {
        if ($m->getDeclaringClass()->getName() !== $c->getName() || $m->getFileName() !== $c->getFileName() ||
            $m->getStartLine() < $c->getStartLine() || $m->getEndLine() > $c->getEndLine()) {
            continue;
        }
        $params = [];
        foreach ($m->getParameters() as $p) {
            $params[] = type_text($p->getType()) . ($p->isVariadic() ? '...' : '');
        }
        $methods[$m->getName()][] = $params;
    }
    return ['kind' => $kind, 'line' => $c->getStartLine(), 'fields' => (object)$fields,
            'methods' => (object)$methods];
}

if ($argv[1] === 'scan') {
    $out = [];
    foreach (array_slice($argv, 2) as $f) {
        $out[$f] = declared_classes($f);
    }
    echo json_encode($out), "\n";
} elseif ($argv[1] === 'reflect') {
    $map = json_decode(file_get_contents($argv[2]), true);
    $file = $argv[3];
    spl_autoload_register(function ($name) use ($map) {
        $key = strtolower(ltrim($name, '\\'));
        if (isset($map[$key])) {
            require_once $map[$key];
        }
    });
    require_once $file;
    $out = [];
    foreach (declared_classes($file) as $name) {
        $r = reflect($name, $file);
        if ($r === null) {
            exit(2);
        }
        $out[$name] = $r;
    }
    echo json_encode((object)$out), "\n";
}
